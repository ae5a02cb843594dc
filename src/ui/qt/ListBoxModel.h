#pragma once

#include <QAbstractListModel>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace corvane::ui::qt {

// The lines of a list box (the QListView of a ListBox control): first the lines of a source
// (ListSetLines: asked for when shown or read, never copied), then the lines added one by one
// (ListAddString; a sorting list puts each in its place among those). Display and edit roles give
// a line's text; every line is enabled and selectable. Window thread only.
class ListBoxModel final : public QAbstractListModel {
public:
    using LineSource = std::function<std::u16string(int index)>;

    ListBoxModel(bool sorted, QObject* parent);

    // Drops every line (a model reset).
    void Clear();
    // Every line from `lineAt` (see ui::Dialog::ListSetLines), in one model reset.
    void SetLines(int count, LineSource lineAt);
    // Adds one line and returns its row.
    int Add(const QString& line);
    // The text of a row; empty when out of range.
    QString Line(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const bool sorted_;
    int sourceCount_ = 0;
    LineSource source_;
    std::vector<QString> added_;
};

} // namespace corvane::ui::qt
