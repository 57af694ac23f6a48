/*
 * Describes the play field to assistive technology through Qt's accessibility interfaces. Once
 * installed, the factory answers by class and object name: the field gets an interface that adds
 * four quadrants after its child widgets, and the two read-outs get fixed names with their current
 * text as the value. The field's interface registers the quadrants, keeps their ids and deletes
 * them when it goes; each quadrant asks the field for its place and the pointer's whereabouts at
 * every call.
 */
#include "race/fieldaccessible.h"

#include "race/playfield.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWindow>

#include <array>

namespace pelgor {

namespace {

// One quadrant of the pad, a part of the field with no object of its own.
class QuadrantAccessible final : public QAccessibleInterface {
  public:
    QuadrantAccessible(PlayField* field, int index) : field_(field), index_(index) {}

    bool isValid() const override { return field_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return field_->window()->windowHandle(); }
    // Looked up through the field at each call, so a quadrant keeps no pointer to its parent's
    // interface.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(field_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !field_->isVisible();
        return state;
    }
    QRect rect() const override {
        const QRect place = field_->quadrantRect(index_);
        // Accessibility wants screen coordinates; just the corner needs mapping, as the size is
        // the same in both.
        return QRect(field_->mapToGlobal(place.topLeft()), place.size());
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return QStringLiteral("Pad quadrant %1").arg(index_ + 1);
        case QAccessible::Description:
            return placeText();
        case QAccessible::Value:
            return field_->pointerQuadrant() == index_ ? QStringLiteral("pointer here") : QString();
        default:
            return {};
        }
    }

  private:
    // Where the quadrant lies on the pad, from its place against the others.
    QString placeText() const {
        const QRect me = field_->quadrantRect(index_);
        // Counts the quadrants whose centres lie further left and higher than this one's. In a
        // two-by-two layout a right-hand quadrant has two to its left and a left-hand one has
        // none, so the test against 2 tells them apart whatever order the indices follow.
        int left = 0, top = 0;
        for (int i = 0; i < 4; ++i) {
            left += field_->quadrantRect(i).center().x() < me.center().x();
            top += field_->quadrantRect(i).center().y() < me.center().y();
        }
        return QStringLiteral("%1 %2").arg(
            top >= 2 ? QStringLiteral("lower") : QStringLiteral("upper"),
            left >= 2 ? QStringLiteral("right") : QStringLiteral("left"));
    }

    PlayField* field_;
    int index_;
};

// The field: its child widgets (the read-outs) first, then the quadrants.
class PlayFieldAccessible final : public QAccessibleWidget {
  public:
    explicit PlayFieldAccessible(PlayField* field)
        : QAccessibleWidget(field, QAccessible::Pane, QStringLiteral("Track and pad")) {
        // Registering hands each interface to Qt, which gives back an id; with no QObject behind
        // it, a quadrant is reached by that id.
        for (int i = 0; i < 4; ++i)
            ids_[i] = QAccessible::registerAccessibleInterface(new QuadrantAccessible(field, i));
    }
    ~PlayFieldAccessible() override {
        // Deletes the quadrants along with their registration, so none is left holding a pointer
        // to the field.
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    // This count, child() and indexOfChild() must agree on the order: widgets first, then the four
    // quadrants.
    int childCount() const override { return QAccessibleWidget::childCount() + 4; }
    QAccessibleInterface* child(int index) const override {
        // Asked anew each time, since the quadrants' indices start where the widgets end: with two
        // child widgets, 0 and 1 are widgets and 2 to 5 are quadrants.
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        if (index < widgets + 4)
            return QAccessible::accessibleInterface(ids_[index - widgets]);
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Quadrants are compared by interface, as they have no object for the base class to find
        // them by.
        for (int i = 0; i < 4; ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return QAccessibleWidget::childCount() + i;
        return QAccessibleWidget::indexOfChild(child);
    }

  private:
    std::array<QAccessible::Id, 4> ids_{};
};

// A read-out: its name says what it shows, its value is the text it shows.
class ReadoutAccessible final : public QAccessibleWidget {
  public:
    ReadoutAccessible(QLabel* label, const QString& name)
        : QAccessibleWidget(label, QAccessible::StaticText), name_(name) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return name_;
        if (t == QAccessible::Value)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }

  private:
    QString name_;
};

QAccessibleInterface* fieldFactory(const QString& className, QObject* object) {
    // A null result leaves the object to Qt's other factories and its own defaults.
    if (!object || !object->isWidgetType())
        return nullptr;
    // Qt passes the object's class name and then those of its base classes, so a match makes the
    // cast valid. The name must carry the namespace.
    if (className == QLatin1String("pelgor::PlayField"))
        return new PlayFieldAccessible(static_cast<PlayField*>(object));
    if (className == QLatin1String("QLabel")) {
        if (object->objectName() == QLatin1String(DistanceReadoutName))
            return new ReadoutAccessible(static_cast<QLabel*>(object), QStringLiteral("Distance"));
        if (object->objectName() == QLatin1String(TimeReadoutName))
            return new ReadoutAccessible(static_cast<QLabel*>(object), QStringLiteral("Time"));
    }
    return nullptr;
}

} // namespace

void installFieldAccessibility() {
    // The initialiser of a function's static runs once, so later calls install nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(fieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace pelgor
