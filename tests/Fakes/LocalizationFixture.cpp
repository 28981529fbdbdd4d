/*
 * Writes string tables as text in the "key" = "value"; form and puts the process-wide localization
 * state back after a test. Every change to a temporary folder ends in rereadIfInUse(), so a folder
 * already set as the resource directory shows its new contents.
 */
#include "Fakes/LocalizationFixture.h"

#include "Localization/L10n.h"
#include "Localization/ResourceBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QString quoted(QString text)
{
    // Backslashes are doubled first: done later, this would also double those added for quotes and
    // line breaks.
    text.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s).replace(u"\n"_s, u"\\n"_s);
    return u'"' + text + u'"';
}

} // namespace

void LocalizationFixture::TearDown()
{
    L10n::setInterfaceLanguage(InterfaceLanguage::system);
    L10n::setPreferredLanguagesProvider({});
    L10n::setResourceDirectory({});
    // Runs after the three resets, so that what they queue is delivered here too.
    QCoreApplication::sendPostedEvents();
}

void TemporaryResourceFolder::makeLocaleFolder(const QString &locale) const
{
    ASSERT_TRUE(QDir(path()).mkpath(locale + u".lproj"_s));
    rereadIfInUse();
}

void TemporaryResourceFolder::rereadIfInUse() const
{
    // Setting the same directory again is what drops the tables read from it.
    if (ResourceBundle::directory() == path())
        L10n::setResourceDirectory(path());
}

void TemporaryResourceFolder::writeTable(const QString &locale, const Entries &entries) const
{
    QString folder = path();
    if (!locale.isEmpty()) {
        makeLocaleFolder(locale);
        folder += u'/' + locale + u".lproj"_s;
    }
    QString text;
    for (const auto &[key, value] : entries)
        text += quoted(key) + u" = "_s + quoted(value) + u";\n"_s;
    QFile file(folder + u"/Localizable.strings"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    rereadIfInUse();
}

} // namespace Quillo
