#pragma once
// Editors and painters of grid cells: a check box drawn in the middle of its cell (toggled
// by a click or the space bar where the model lets it), and a drop-down list that offers a
// fixed set of values only.

#include <QStringList>
#include <QStyledItemDelegate>

namespace kelmora::gui {

class CheckBoxDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    QRect checkRect(const QStyleOptionViewItem& option) const;
};

class ChoiceDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    ChoiceDelegate(QStringList choices, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), choices_(std::move(choices)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

  private:
    QStringList choices_;
};

}  // namespace kelmora::gui
