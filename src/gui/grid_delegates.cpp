/*
 * Draws a check box centred in its cell from the model's check-state role and toggles it, and
 * offers a drop-down restricted to a fixed list for editing. checkRect gives the same geometry to
 * paint, editorEvent and sizeHint, so the painted box and the clickable box coincide. Both
 * delegates change the model only through setData.
 */
#include "gui/grid_delegates.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kelmora::gui {

// Uses the style's indicator size, but centres the box on the cell instead of putting it where the
// style would place it.
QRect CheckBoxDelegate::checkRect(const QStyleOptionViewItem& option) const {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.rect = option.rect;
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    QRect centred(QPoint(0, 0), indicator.size());
    centred.moveCenter(option.rect.center());
    return centred;
}

void CheckBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The cell without its own check mark and text: background, selection, focus.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    const QVariant state = index.data(Qt::CheckStateRole);
    // A cell without a check state gets only the plain background.
    if (!state.isValid()) return;
    QStyleOptionButton box;
    box.rect = checkRect(option);
    box.state = QStyle::State_Enabled;
    box.state |=
        state.value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    // A cell that is not user-checkable draws its box read-only.
    if (!(index.flags() & Qt::ItemIsUserCheckable)) box.state |= QStyle::State_ReadOnly;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool CheckBoxDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Qt::ItemFlags flags = index.flags();
    // Only checkable, enabled cells with a state react; returning false lets the view handle the
    // event.
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) return false;
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid()) return false;
    switch (event->type()) {
        // The box toggles on a left-button release inside it; a release anywhere else is passed
        // on.
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton ||
                !checkRect(option).contains(mouse->position().toPoint()))
                return false;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // Swallowed on the box itself, so that a double click does not start an editor.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            return checkRect(option).contains(mouse->position().toPoint());
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
            break;
        }
        default:
            return false;
    }
    // Both accepted paths end here: Checked becomes Unchecked, and any other state, partial
    // included, becomes Checked.
    const bool checked = state.value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QSize CheckBoxDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The cell is at least the box plus 8 pixels across and 4 down, so a narrow column never clips
    // it.
    return size.expandedTo(checkRect(option).size() + QSize(8, 4));
}

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const {
    // A plain list of choices_ that cannot be edited, so no free text can be entered.
    auto* combo = new QComboBox(parent);
    combo->setObjectName("ChoiceEditor");
    combo->addItems(choices_);
    combo->setEditable(false);
    return combo;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // A value not in the list gives index -1, an empty selection, and setModelData then writes
    // nothing.
    combo->setCurrentIndex(static_cast<int>(choices_.indexOf(index.data(Qt::EditRole).toString())));
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // Only one of the choices can be written; leaving the list without a choice changes nothing.
    if (combo->currentIndex() < 0) return;
    model->setData(index, combo->currentText(), Qt::EditRole);
}

}  // namespace kelmora::gui
