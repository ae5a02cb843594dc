#include "ui/qt/ListBoxModel.h"

#include <algorithm>

namespace corvane::ui::qt {

ListBoxModel::ListBoxModel(bool sorted, QObject* parent)
    : QAbstractListModel(parent), sorted_(sorted)
{
}

void ListBoxModel::Clear()
{
    beginResetModel();
    sourceCount_ = 0;
    source_ = nullptr;
    added_.clear();
    added_.shrink_to_fit();
    endResetModel();
}

void ListBoxModel::SetLines(int count, LineSource lineAt)
{
    if (sorted_) {
        Clear();
        for (int i = 0; i < count; ++i) {
            Add(QString::fromStdU16String(lineAt(i)));
        }
        return;
    }
    beginResetModel();
    sourceCount_ = lineAt ? std::max(count, 0) : 0;
    source_ = std::move(lineAt);
    added_.clear();
    added_.shrink_to_fit();
    endResetModel();
}

int ListBoxModel::Add(const QString& line)
{
    const auto at = sorted_ ? std::upper_bound(added_.begin(), added_.end(), line) : added_.end();
    const int row = sourceCount_ + static_cast<int>(at - added_.begin());
    beginInsertRows(QModelIndex(), row, row);
    added_.insert(at, line);
    endInsertRows();
    return row;
}

QString ListBoxModel::Line(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    if (row < sourceCount_) {
        return QString::fromStdU16String(source_(row));
    }
    return added_[static_cast<std::size_t>(row - sourceCount_)];
}

int ListBoxModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : sourceCount_ + static_cast<int>(added_.size());
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    return Line(index.row());
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace corvane::ui::qt
