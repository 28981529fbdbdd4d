#include "Panels/StatusItem.h"

#include "App/AppModel.h"
#include "Ask/Exchange/AskSession.h"
#include "Panels/StatusGlyph.h"
#include "Panels/VoiceBarState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QIcon paletteGlyph()
{
    return statusGlyphIcon(QGuiApplication::palette().color(QPalette::WindowText));
}

} // namespace

StatusItem::StatusItem(QObject *parent)
    : QObject(parent), icon(new QSystemTrayIcon(paletteGlyph(), this))
{
    icon->setToolTip(u"Quillo"_s);
    // A left click opens the menu too; the desktop shows it itself on a right click.
    connect(
        icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && icon->contextMenu())
                icon->contextMenu()->popup(QCursor::pos());
        });
    icon->show();
}

StatusItem::~StatusItem() = default;

void StatusItem::setMenu(QMenu *menu)
{
    icon->setContextMenu(menu);
}

void StatusItem::update(const AppModel &model)
{
    icon->setIcon(paletteGlyph());
    icon->setToolTip(statusItemText(model));
}

QString statusItemText(const AppModel &model)
{
    const DictationState &dictation = model.dictationState();
    if (dictation.sessionKind() == DictationSessionKind::askAnything)
        return askStatusTitle(dictation.phase(), model.askSession().isGenerating());
    if (dictation.phase().kind() == DictationPhase::Kind::idle)
        return u"Quillo"_s;
    return dictation.phase().statusText();
}

} // namespace Quillo
