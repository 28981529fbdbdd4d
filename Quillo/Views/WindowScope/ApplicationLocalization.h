#pragma once

#include <QObject>

#include <memory>

class QTranslator;

namespace Quillo {

// The application-wide side of the interface language, which the windows' own focus scopes do not
// reach. The texts Qt makes itself (a text field's context menu, the standard buttons of message
// boxes, Qt's file dialog, the key chords of menus) come from Qt's translation of the language,
// read from Qt's translations folder; windows without a focus scope of their own (message boxes,
// dialogs, popup menus) take the language's layout direction from the application. Both follow
// every change of the interface language while this object lives.
class ApplicationLocalization final : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationLocalization(QObject *parent = nullptr);
    ~ApplicationLocalization() override;

    // Whether Qt has a translation for the interface language in force, and it is installed.
    bool hasQtTranslation() const { return translator != nullptr; }

private:
    void apply();

    std::unique_ptr<QTranslator> translator;
};

} // namespace Quillo
