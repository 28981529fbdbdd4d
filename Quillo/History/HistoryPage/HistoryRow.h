#pragma once

#include "History/HistoryPage/HistoryRowContent.h"

#include <QWidget>

class QMenu;

namespace Quillo {

// One entry of the history page, drawn from its content: the time, the translation caption, the
// text, the captions line, the play and retry buttons, and the actions menu, which is also the
// row's context menu. Copying is the row's own; the other actions it reports.
class HistoryRow final : public QWidget
{
    Q_OBJECT

public:
    // `text` is the record's full text, which copying writes unchanged.
    HistoryRow(HistoryRowContent content, QString text, QWidget *parent = nullptr);

    const HistoryRowContent &content() const { return m_content; }
    // Fills a menu with the row's action items, as the actions button and the context menu
    // show them.
    void fillMenu(QMenu &menu);

Q_SIGNALS:
    void actionTriggered(HistoryRecordAction action);

private:
    void perform(HistoryRecordAction action);

    HistoryRowContent m_content;
    QString text;
};

} // namespace Quillo
