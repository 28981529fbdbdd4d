/*
 * Keeps the application's layout direction and Qt's own translator in step with the interface
 * language. The constructor applies the language in force, and each change notification runs the
 * same step again. This object owns the translator and has at most one installed at a time.
 */
#include "Views/WindowScope/ApplicationLocalization.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/WindowScope/AppLocalizationSnapshot.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace Quillo {

ApplicationLocalization::ApplicationLocalization(QObject *parent) : QObject(parent)
{
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &ApplicationLocalization::apply);
    apply();
}

ApplicationLocalization::~ApplicationLocalization()
{
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
}

void ApplicationLocalization::apply()
{
    const AppLocalizationSnapshot snapshot = AppLocalizationSnapshot::current();
    QGuiApplication::setLayoutDirection(snapshot.layoutDirection);

    // "qtbase_de.qm", "qtbase_zh_CN.qm", … for the language's locale and its fallbacks.
    auto next = std::make_unique<QTranslator>();
    const bool loaded = next->load(
        snapshot.locale, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The old translator goes even when none was loaded for the new language, so that Qt's texts
    // do not stay in the previous one.
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
    if (loaded) {
        translator = std::move(next);
        QCoreApplication::installTranslator(translator.get());
    }
}

} // namespace Quillo
