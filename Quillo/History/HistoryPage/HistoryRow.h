#pragma once

#include "History/HistoryPage/HistoryRowContent.h"

#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace Quillo {

class HistoryRecordText;
class QuilloTextLabel;
class TranscriptionRecord;

// One entry of the history page, drawn from its content: the time, the translation caption, the
// text, the captions line, the play and retry buttons, and the actions button. New content is
// applied in place: a part that stays keeps its widget, so the focus on a button and a selection
// in the text survive it. The actions menu, which is also the row's context menu, is not the
// row's: the row asks for it where it should open and fills it, so that a row dropped by a
// refresh never takes an open menu with it. Copying is the row's own; the other actions it
// reports.
class HistoryRow final : public QWidget
{
    Q_OBJECT

public:
    HistoryRow(std::shared_ptr<TranscriptionRecord> record, HistoryRowContent content,
        QWidget *parent = nullptr);

    const HistoryRowContent &content() const { return m_content; }
    const std::shared_ptr<TranscriptionRecord> &record() const { return m_record; }
    // Shows `record` as `content` says, changing only the parts that differ.
    void setContent(std::shared_ptr<TranscriptionRecord> record, HistoryRowContent content);
    // Fills a menu with the row's action items, as the actions button and the context menu
    // show them.
    void fillMenu(QMenu &menu);
    // The row's Tab stops in the order Tab visits them: the text, Play, Retry, then the actions
    // button.
    QList<QWidget *> focusOrder() const;

Q_SIGNALS:
    void actionTriggered(HistoryRecordAction action);
    // The actions button or the context menu asks for the row's menu, below `anchor` (the
    // button's place, or the pointer's as an empty rectangle), in global coordinates.
    void menuRequested(const QRect &anchor);

private:
    void apply(const HistoryRowContent &content, const HistoryRowContent *shown);
    void perform(HistoryRecordAction action);

    std::shared_ptr<TranscriptionRecord> m_record;
    HistoryRowContent m_content;
    QLabel *time;
    QVBoxLayout *column;
    HistoryRecordText *text;
    QHBoxLayout *captions;
    QHBoxLayout *actions;
    // Made when first needed, hidden when not.
    QuilloTextLabel *translation = nullptr;
    QLabel *source = nullptr;
    QuilloTextLabel *device = nullptr;
    QuilloTextLabel *state = nullptr;
    QToolButton *play = nullptr;
    QToolButton *retry = nullptr;
    QToolButton *more;
};

} // namespace Quillo
