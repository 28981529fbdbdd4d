/*
 * Opens a warning box without blocking and keeps it centred as its text changes. A language change
 * sets the text again through showLocalized, and the resize that follows reaches an event filter,
 * which moves the box. The filter is the box's child and goes with it when closing deletes the
 * box.
 */
#include "Views/PageBlocks/ErrorNotice.h"

#include "Views/PageBlocks/LocalizedText.h"

#include <QMessageBox>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Keeps a shown notice centred where it opened as its text changes its size, as a notice opened
// with that text is.
class NoticeKeepsItsCentre final : public QObject
{
public:
    explicit NoticeKeepsItsCentre(QWidget &notice) : QObject(&notice), notice(notice)
    {
        notice.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &notice && event->type() == QEvent::Resize && notice.isVisible()) {
            const auto *resize = static_cast<const QResizeEvent *>(event);
            const QSize before = resize->oldSize();
            const QSize after = resize->size();
            // Growing from 300 to 360 pixels wide moves the box by 150 - 180 = -30, so each side
            // gains 30. Without a valid old size there is no centre to keep.
            if (before.isValid())
                notice.move(notice.pos()
                    + QPoint(before.width() / 2 - after.width() / 2,
                        before.height() / 2 - after.height() / 2));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &notice;
};

} // namespace

QMessageBox *ErrorNotice::show(const QString &key)
{
    auto *notice = new QMessageBox(QMessageBox::Warning, u"Quillo"_s, QString(), QMessageBox::Ok);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::ApplicationModal);
    showLocalized(notice, key, &QMessageBox::setText);
    notice->show();
    // Made after show(), so the sizing done while opening does not move the box.
    new NoticeKeepsItsCentre(*notice);
    return notice;
}

} // namespace Quillo
