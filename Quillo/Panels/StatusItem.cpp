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

QColor paletteGlyphColour()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

} // namespace

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , glyphColour(paletteGlyphColour())
    , icon(new QSystemTrayIcon(statusGlyphIcon(glyphColour), this))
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
    // The desktop is told only what changed: each change is a message to the status area's host.
    if (const QColor colour = paletteGlyphColour(); colour != glyphColour) {
        glyphColour = colour;
        icon->setIcon(statusGlyphIcon(colour));
    }
    if (const QString text = statusItemText(model); text != icon->toolTip())
        icon->setToolTip(text);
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
