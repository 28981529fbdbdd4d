// A small application with one focused text field, for the desktop tests of text insertion: the
// field is in another process, as a dictation's target always is. It reports on standard output,
// one JSON object a line, and takes commands on standard input, one a line.
//
//   --field line|area|password|web|paste-only|slow|slow-selection|read-only
//                                                    the kind of field (default line)
//   --text TEXT                                      its text at start
//   --select START LENGTH                            the selection at start (else the caret at
//                                                    the end)
//   --take-clipboard-on-paste                        writes its own clipboard right after a paste
//   --dump-clipboard                                 shows no window: reports the clipboard's
//                                                    types and their data, and quits
//
// "web" is a line edit inside an element that tells accessibility it is a web page;
// "paste-only" is a line edit whose accessibility takes no text writes; "slow" is a line edit
// that takes 1.5 s for each change of its text, longer than an accessibility call may wait;
// "slow-selection" is a line edit whose accessibility takes 1.5 s for each answer about its
// selection, and offers no text writes; "read-only" is a line edit whose text can be selected but
// not changed.
//
// Reports: {"event":"ready","pid":N}; {"event":"text","text":T,"cursor":N} after each change;
// {"event":"key","key":"V","control":B,"shift":B} for each key pressed with Control;
// {"event":"active","active":B} each time the application gains or loses the active window;
// {"event":"clipboard-owned"} for "own-clipboard"; {"event":"state",...} for "state";
// {"event":"clipboard","types":{TYPE:BASE64,...}} for --dump-clipboard, where the selection
// protocol's own targets only show that they are offered (their data changes with every owner).
// Commands: "state", "own-clipboard" (several types: text, HTML, a PNG image and a binary type of
// its own), "focus" (activates the window and focuses the field again), "type TEXT" (as the user
// types it: in place of the selection), "reset" (the text and selection at start again), "quit".

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void report(const QJsonObject &object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A widget's accessibility with only the role given, and no text interfaces.
class PlainAccessible final : public QAccessibleWidget
{
public:
    PlainAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) { }
};

// A line edit's accessibility that reads its text and takes 1.5 s for each answer about the
// selection.
class SlowSelectionAccessible final
    : public QAccessibleWidget
    , public QAccessibleTextInterface
{
public:
    explicit SlowSelectionAccessible(QLineEdit *line)
        : QAccessibleWidget(line, QAccessible::EditableText), line(line)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int index, int *startOffset, int *endOffset) const override
    {
        answerSlowly();
        *startOffset = *endOffset = 0;
        if (index == 0 && line->hasSelectedText()) {
            *startOffset = line->selectionStart();
            *endOffset = line->selectionEnd();
        }
    }
    int selectionCount() const override
    {
        answerSlowly();
        return line->hasSelectedText() ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override { line->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        line->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return line->cursorPosition(); }
    void setCursorPosition(int position) override { line->setCursorPosition(position); }
    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override
    {
        return line->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(line->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    static void answerSlowly() { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }

    QLineEdit *const line;
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == u"QLineEdit"_s && object->objectName() == u"slow-selection"_s)
        return new SlowSelectionAccessible(static_cast<QLineEdit *>(widget));
    if (className == u"QWidget"_s && object->objectName() == u"web-page"_s)
        return new PlainAccessible(widget, QAccessible::WebDocument);
    if (className == u"QLineEdit"_s && object->objectName() == u"paste-only"_s)
        return new PlainAccessible(widget, QAccessible::EditableText);
    return nullptr;
}

// Reports the keys pressed with Control anywhere in the application.
class ControlKeyReporter final : public QObject
{
public:
    bool pasted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() & Qt::ControlModifier && !key->isAutoRepeat()
                && key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift) {
                report({{u"event"_s, u"key"_s}, {u"key"_s, QKeySequence(key->key()).toString()},
                    {u"control"_s, true},
                    {u"shift"_s, bool(key->modifiers() & Qt::ShiftModifier)}});
                if (key->key() == Qt::Key_V)
                    pasted = true;
            }
        }
        return false;
    }
};

void reportClipboard()
{
    static const QStringList protocolTargets {
        u"TARGETS"_s, u"TIMESTAMP"_s, u"MULTIPLE"_s, u"SAVE_TARGETS"_s};
    QJsonObject types;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    for (const QString &type : data ? data->formats() : QStringList()) {
        types[type] = protocolTargets.contains(type)
            ? QString()
            : QString::fromLatin1(data->data(type).toBase64());
    }
    report({{u"event"_s, u"clipboard"_s}, {u"types"_s, types}});
}

QByteArray smallPng()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 60));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(u"quillo-test-text-field"_s);
    QAccessible::installFactory(accessibleFactory);
    if (application.arguments().contains(u"--dump-clipboard"_s)) {
        reportClipboard();
        return 0;
    }

    QString kind = u"line"_s;
    QString initialText;
    int selectionStart = -1;
    int selectionLength = 0;
    bool takeClipboardOnPaste = false;
    const QStringList arguments = application.arguments();
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments[index];
        if (argument == u"--field"_s && index + 1 < arguments.size())
            kind = arguments[++index];
        else if (argument == u"--text"_s && index + 1 < arguments.size())
            initialText = arguments[++index];
        else if (argument == u"--select"_s && index + 2 < arguments.size()) {
            selectionStart = arguments[++index].toInt();
            selectionLength = arguments[++index].toInt();
        } else if (argument == u"--take-clipboard-on-paste"_s)
            takeClipboardOnPaste = true;
    }

    QWidget window;
    window.setWindowTitle(u"Quillo test text field"_s);
    auto *layout = new QVBoxLayout(&window);
    QWidget *container = &window;
    if (kind == u"web"_s) {
        container = new QWidget(&window);
        container->setObjectName(u"web-page"_s);
        container->setLayout(new QVBoxLayout);
        layout->addWidget(container);
    }

    ControlKeyReporter keys;
    application.installEventFilter(&keys);
    QWidget *field = nullptr;
    std::function<QJsonObject()> state;
    std::function<void()> reset = [] {};
    std::function<void(const QString &)> type = [](const QString &) {};
    const auto changed = [&] {
        QJsonObject text = state();
        text[u"event"_s] = u"text"_s;
        report(text);
        if (takeClipboardOnPaste && keys.pasted) {
            keys.pasted = false;
            QGuiApplication::clipboard()->setText(u"changed by the target"_s);
        }
    };
    if (kind == u"area"_s) {
        auto *area = new QTextEdit;
        area->setAcceptRichText(false);
        area->setPlainText(initialText);
        QTextCursor cursor = area->textCursor();
        if (selectionStart >= 0) {
            cursor.setPosition(selectionStart);
            cursor.setPosition(selectionStart + selectionLength, QTextCursor::KeepAnchor);
        } else {
            cursor.movePosition(QTextCursor::End);
        }
        area->setTextCursor(cursor);
        state = [area] {
            return QJsonObject {
                {u"text"_s, area->toPlainText()}, {u"cursor"_s, area->textCursor().position()}};
        };
        QObject::connect(area, &QTextEdit::textChanged, area, changed);
        field = area;
    } else {
        auto *line = new QLineEdit;
        if (kind == u"password"_s)
            line->setEchoMode(QLineEdit::Password);
        if (kind == u"paste-only"_s || kind == u"slow-selection"_s)
            line->setObjectName(kind);
        line->setReadOnly(kind == u"read-only"_s);
        // Long enough for the longest selection a test makes.
        line->setMaxLength(65536);
        reset = [line, initialText, selectionStart, selectionLength] {
            line->setText(initialText);
            if (selectionStart >= 0 && selectionLength > 0)
                line->setSelection(selectionStart, selectionLength);
            else if (selectionStart >= 0)
                line->setCursorPosition(selectionStart);
        };
        reset();
        type = [line](const QString &typed) { line->insert(typed); };
        state = [line] {
            return QJsonObject {{u"text"_s, line->text()}, {u"cursor"_s, line->cursorPosition()}};
        };
        QObject::connect(line, &QLineEdit::textChanged, line, changed);
        if (kind == u"slow"_s) {
            QObject::connect(line, &QLineEdit::textChanged, line,
                [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
        }
        field = line;
    }
    container->layout()->addWidget(field);

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&commands, &QSocketNotifier::activated, &application, [&] {
        char buffer[4096];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            application.quit();
            return;
        }
        pending.append(buffer, read);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "state") {
                QJsonObject current = state();
                current[u"event"_s] = u"state"_s;
                report(current);
            } else if (command == "own-clipboard") {
                auto *data = new QMimeData;
                data->setData(u"text/plain"_s, u"clipped ✓ text"_s.toUtf8());
                data->setData(u"text/html"_s, "<b>clipped</b> text");
                data->setData(u"image/png"_s, smallPng());
                data->setData(u"application/x-quillo-test"_s, QByteArray("\x00\x01\xfe\xff", 4));
                QGuiApplication::clipboard()->setMimeData(data);
                report({{u"event"_s, u"clipboard-owned"_s}});
            } else if (command.startsWith("type ")) {
                type(QString::fromUtf8(command.mid(5)));
            } else if (command == "reset") {
                reset();
            } else if (command == "focus") {
                window.activateWindow();
                field->setFocus();
            } else if (command == "quit") {
                application.quit();
            }
        }
    });

    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &application,
        [](Qt::ApplicationState state) {
            report({{u"event"_s, u"active"_s}, {u"active"_s, state == Qt::ApplicationActive}});
        });

    window.resize(420, 160);
    window.show();
    window.activateWindow();
    field->setFocus();
    // The window manager activates the window a little after it is shown.
    QTimer readiness;
    readiness.setInterval(20);
    QObject::connect(&readiness, &QTimer::timeout, &application, [&] {
        if (!window.isActiveWindow() || !field->hasFocus()) {
            window.activateWindow();
            field->setFocus();
            return;
        }
        readiness.stop();
        report({{u"event"_s, u"ready"_s}, {u"pid"_s, qint64(QCoreApplication::applicationPid())}});
    });
    readiness.start();
    return application.exec();
}
