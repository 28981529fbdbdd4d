/*
 * Toggles a row that opens and closes a group, and reports its state to screen readers. A click
 * goes through setExpanded, which stores the new state, notifies accessibility, asks for a repaint
 * of the triangle and then emits expandedChanged. The title is a child label, and the layout
 * around it gives the row its size. One accessible factory serves both this class and the buttons
 * that markAsDisclosure marks with a dynamic property.
 */
#include "Views/PageBlocks/DisclosureButton.h"

#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/PressableAccessible.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace Quillo {

namespace {

constexpr int triangleWidth = 18;
constexpr char disclosureProperty[] = "quilloDisclosure";

// A disclosure as screen readers meet it: a button that can expand, expanded or collapsed, and
// pressed to change that.
class DisclosureAccessible final : public PressableAccessible
{
public:
    explicit DisclosureAccessible(QAbstractButton *button)
        : PressableAccessible(button, QAccessible::Button)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A DisclosureButton answers from its own flag; a marked toggle of another class answers
        // from its checked state.
        const auto *disclosure = qobject_cast<const DisclosureButton *>(widget());
        const bool expanded = disclosure
            ? disclosure->isExpanded()
            : static_cast<const QAbstractButton *>(widget())->isChecked();
        state.expandable = true;
        state.expanded = expanded;
        state.collapsed = !expanded;
        return state;
    }
};

QAccessibleInterface *disclosureAccessible(const QString &className, QObject *object)
{
    // Null leaves the object to Qt's other factories, so an unmarked button keeps its usual
    // interface.
    if (className != QLatin1StringView(DisclosureButton::staticMetaObject.className())
        && !object->property(disclosureProperty).toBool())
        return nullptr;
    auto *button = qobject_cast<QAbstractButton *>(object);
    return button ? new DisclosureAccessible(button) : nullptr;
}

void installDisclosureAccessible()
{
    // The static's initializer runs once, so further buttons do not install the factory again.
    static const bool disclosuresInstalled = [] {
        QAccessible::installFactory(&disclosureAccessible);
        return true;
    }();
    Q_UNUSED(disclosuresInstalled);
}

} // namespace

DisclosureButton::DisclosureButton(const QFont &font, QWidget *parent)
    : QAbstractButton(parent)
    , label(makeLeadingPageText(QString(), font, false, Qt::AlignTop, this))
{
    installDisclosureAccessible();
    setCursor(Qt::PointingHandCursor);
    // Mouse events pass the label by and land on the button, so a click on the title toggles it as
    // one on the triangle does.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(triangleWidth);
    row->addWidget(label);
    connect(this, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded); });
}

void DisclosureButton::setExpanded(bool isExpanded)
{
    // Setting the state it already has emits nothing, so an owner may set it back from
    // expandedChanged without a loop.
    if (expanded == isExpanded)
        return;
    expanded = isExpanded;
    QAccessible::State changed;
    // These bits name the states that changed, not their new values; both flip together. The new
    // values are read from state(), so `expanded` is stored before the event is sent.
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
    Q_EMIT expandedChanged(expanded);
}

void DisclosureButton::setTitle(const QString &title)
{
    label->setText(title);
    setText(title);
    setAccessibleName(title);
    updateGeometry();
}

int DisclosureButton::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

QSize DisclosureButton::sizeHint() const
{
    return layout()->sizeHint();
}

void DisclosureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // Mirrored for right-to-left: in a row 200 pixels wide the triangle's strip starts at x = 200
    // - 18 = 182 instead of 0.
    option.rect = QStyle::visualRect(
        layoutDirection(), rect(), QRect(0, 0, triangleWidth, fontMetrics().height() + 2));
    const auto arrow = expanded                ? QStyle::PE_IndicatorArrowDown
        : layoutDirection() == Qt::RightToLeft ? QStyle::PE_IndicatorArrowLeft
                                               : QStyle::PE_IndicatorArrowRight;
    style()->drawPrimitive(arrow, &option, &painter, this);
}

void markAsDisclosure(QAbstractButton &toggle)
{
    installDisclosureAccessible();
    toggle.setProperty(disclosureProperty, true);
    // An interface made before the mark would keep the toggle's own role.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&toggle);
        made && !dynamic_cast<DisclosureAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace Quillo
