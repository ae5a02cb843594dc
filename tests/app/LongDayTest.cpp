// A long day in one run of the program: hundreds of short recordings one after another, over
// the scripted input. Every one is kept and listed, and none leaves a file descriptor open.
// (The memory of such a run is measured by bench/LongDayBench.cpp.)
#include "ProgramFixture.h"

#include <QTest>
#include <algorithm>
#include <cstdio>

namespace corvane::app {

class LongDayTest : public QObject {
    Q_OBJECT

private slots:
    void fiveHundredRecordingsAreAllKeptAndListed();
};

void LongDayTest::fiveHundredRecordingsAreAllKeptAndListed()
{
    constexpr int kRecordings = 500;
    constexpr int kWarmUp = 50; // the first ones open what the program keeps for its life
    test::ScriptedProgram f("", test::MemoryPlayer(), test::Blocks(1));
    QVERIFY(f.Start());
    QVERIFY(test::RecordOneSecondEach(f, 0, kWarmUp));
    const std::size_t descriptors = test::OpenDescriptors();
    QVERIFY(test::RecordOneSecondEach(f, kWarmUp, kRecordings - kWarmUp));
    QCOMPARE(test::OpenDescriptors(), descriptors);

    std::vector<std::string> names;
    for (int i = kRecordings - 1; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "2016-02-03 09.%02d.%02d.mp3", i / 60, i % 60);
        names.emplace_back(name);
    }
    QVERIFY(f.WaitForList(names));
    std::vector<std::string> files = test::FilesIn(f.Storage());
    QCOMPARE(files.size(), names.size());
    QVERIFY(std::equal(files.begin(), files.end(), names.rbegin()));
    QVERIFY(f.boxes.shown().empty());
    for (const std::string& name : {names.front(), names.back()}) {
        test::CheckMp3(f.Storage() + name, 1);
    }
}

} // namespace corvane::app

QTEST_MAIN(corvane::app::LongDayTest)
#include "LongDayTest.moc"
