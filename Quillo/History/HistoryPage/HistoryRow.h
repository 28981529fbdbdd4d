#pragma once

#include "History/HistoryPage/HistoryRowContent.h"

#include <QWidget>

class QMenu;

namespace Quillo {

// One entry of the history page, drawn from its content: the time, the translation caption, the
// text, the captions line, the play and retry buttons, and the actions button. The actions menu,
// which is also the row's context menu, is not the row's: the row asks for it where it should
// open and fills it, so that a row dropped by a refresh never takes an open menu with it.
// Copying is the row's own; the other actions it reports.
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
    // The actions button or the context menu asks for the row's menu, below `anchor` (the
    // button's place, or the pointer's as an empty rectangle), in global coordinates.
    void menuRequested(const QRect &anchor);

private:
    void perform(HistoryRecordAction action);

    HistoryRowContent m_content;
    QString text;
};

} // namespace Quillo
