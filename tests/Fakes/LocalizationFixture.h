#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace Quillo {

// For tests that change the process-wide localization state: afterwards the interface language
// is the system choice again (as at process start), the preferred languages and the resource
// folder are the real ones, and no announcement of the test's changes is left queued.
class LocalizationFixture : public testing::Test
{
protected:
    void TearDown() override;
};

// A resource folder of a test's own, holding the string tables it writes.
class TemporaryResourceFolder
{
public:
    using Entries = QList<std::pair<QString, QString>>;

    bool isValid() const { return directory.isValid(); }
    QString path() const { return directory.path(); }

    // Writes `entries` as the table of <locale>.lproj, or as the folder's own table when
    // `locale` is empty. A folder in use has its tables read again on the next lookup.
    void writeTable(const QString &locale, const Entries &entries) const;
    // Creates <locale>.lproj without a table in it.
    void makeLocaleFolder(const QString &locale) const;

private:
    void rereadIfInUse() const;

    QTemporaryDir directory;
};

} // namespace Quillo
