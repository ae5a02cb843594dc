#include "system/Result.h"

#include <gtest/gtest.h>
#include <memory>

namespace corvane::platform {
namespace {

Result<std::unique_ptr<int>> MakeValue(bool fail)
{
    if (fail)
        return MakeError(ErrorCode::NotFound, "No such file or directory");
    return std::make_unique<int>(7);
}

Result<> Done(bool fail)
{
    if (fail)
        return MakeError(ErrorCode::WriteFailed, "No space left on device");
    return {};
}

TEST(ResultTest, CarriesAMoveOnlyValueOrTheErrorWithItsCode)
{
    auto good = MakeValue(false);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good.value(), 7);
    auto bad = MakeValue(true);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.code(), ErrorCode::NotFound);
    EXPECT_EQ(bad.message(), "No such file or directory");

    EXPECT_TRUE(Done(false).ok());
    EXPECT_EQ(Done(true).code(), ErrorCode::WriteFailed);
}

TEST(ResultTest, ErrnoErrorGivesACodeAndTheSystemsText)
{
    struct Case {
        int error;
        ErrorCode code;
    };
    for (const Case& c :
         {Case{ENOENT, ErrorCode::NotFound}, Case{EACCES, ErrorCode::AccessDenied},
          Case{ECONNREFUSED, ErrorCode::NoServer}, Case{EROFS, ErrorCode::AccessDenied},
          Case{EISDIR, ErrorCode::NotRegularFile}, Case{ENOSPC, ErrorCode::WriteFailed}}) {
        const Error error = ErrnoError(c.error, ErrorCode::WriteFailed);
        EXPECT_EQ(error.code, c.code) << c.error;
        EXPECT_EQ(error.message, std::generic_category().message(c.error));
    }
}

} // namespace
} // namespace corvane::platform
