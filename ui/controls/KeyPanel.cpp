/*
 * Draws and drives the on-screen keypad. KeyPanel owns one CBaseButton per key and places them by
 * the device model's layout, scaled evenly into its own size. Each button paints itself from its
 * key's style, label and name, and asks the panel whether Simulate mode is on and whether its LED
 * is lit. Only the panel's focus key is a Tab stop: arrow keys ask the panel for the nearest key
 * in that direction, and a key that gains focus by a click becomes the focus key. Outside Simulate
 * mode a click becomes keyClicked; in Simulate mode mouse and Space presses become keyDown and
 * keyUp, and leaving the mode lets go of every held key.
 */
#include "ui/controls/KeyPanel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "model/KeyLayout.h"

namespace qz {

namespace {

// The two ends of a key's vertical gradient.
struct Scheme {
    QColor top;
    QColor bottom;
};

// Indexed by the key's style; styles outside 0..4 never occur and paint as style 0.
const Scheme kSchemes[] = {
    {{255, 255, 255}, {255, 255, 255}}, {{255, 255, 0}, {0, 0, 0}},
    {{255, 255, 255}, {255, 0, 0}},     {{199, 224, 248}, {64, 148, 232}},
    {{245, 248, 199}, {218, 227, 28}},
};
// Replaces the style's whole scheme while the pointer rests on a key, whatever the style.
const Scheme kHover = {{0, 255, 0}, {255, 255, 255}};

// Hover wins over style, and an out-of-range style falls back to the first scheme; for example,
// style 7 not hovered paints as style 0.
const Scheme& SchemeOf(int style, bool hover) {
    if (hover) {
        return kHover;
    }
    return style >= 0 && style < 5 ? kSchemes[style] : kSchemes[0];
}

// Used in both the tooltip and the accessible description; every kind other than virtual and
// system reads as a plain key.
QString KindText(int kind) {
    switch (kind) {
    case kKindVirtual:
        return QStringLiteral("virtual key");
    case kKindSystem:
        return QStringLiteral("system source");
    default:
        return QStringLiteral("key");
    }
}

// Largest pixel size, at most `pixels`, at which `text` fits `width`.
QFont FittingFont(QFont font, int pixels, const QString& text, int width) {
    // Tries one pixel smaller each round; for example, pixels 12 with text that first fits at 10
    // returns a 10 px font. When nothing above 7 fits, or `pixels` starts at 7 or below, the
    // result is 7 px and the caller elides.
    constexpr int kSmallest = 7;
    for (; pixels > kSmallest; --pixels) {
        font.setPixelSize(pixels);
        // The same measure that decides on eliding below.
        if (QFontMetrics(font).elidedText(text, Qt::ElideRight, width) == text) {
            return font;
        }
    }
    font.setPixelSize(kSmallest);
    return font;
}

} // namespace

// The object name counts from 0 ("key0"), while the spoken and shown number counts from 1.
CBaseButton::CBaseButton(int index, KeyPanel* panel)
    : QPushButton(panel), m_panel(panel), m_index(index) {
    setObjectName(QStringLiteral("key%1").arg(index));
    // Only the panel's focus key is a Tab stop (see KeyPanel::setFocusKey): Tab does not stop at
    // each of 36 keys.
    setFocusPolicy(Qt::ClickFocus);
    // Turns on hover tracking, so the enter and leave handlers can switch to the hover scheme.
    setAttribute(Qt::WA_Hover);
    setFixedSize(KeyPanel::kKeyWidth, KeyPanel::kKeyHeight);
    // Run before any setKey, so a fresh key already reads "Key n" with no name.
    updateAccessibleText();
}

QColor CBaseButton::TopColour(int style, bool hover) {
    return SchemeOf(style, hover).top;
}

QColor CBaseButton::BottomColour(int style, bool hover) {
    return SchemeOf(style, hover).bottom;
}

// The stored name and label are read as Latin-1 over their full stored size. Only the accessible
// text trims the name; painting uses it as it is.
void CBaseButton::setKey(const Key& key, bool hasEvents) {
    m_name = QString::fromLatin1(key.keyName.data(), int(key.keyName.size()));
    m_label = QString::fromLatin1(key.keyLabel.data(), int(key.keyLabel.size()));
    m_style = key.keyStyle;
    m_kind = key.keyKind;
    m_hasEvents = hasEvents;
    updateAccessibleText();
    update();
}

void CBaseButton::updateAccessibleText() {
    // "Key 5 Fan"; a key still named by its number is just "Key 5".
    const QString number = QStringLiteral("Key %1").arg(m_index + 1);
    const QString name = m_name.trimmed();
    // For example, index 4 named "Fan" gives "Key 5 Fan", while a name of "5" or only blanks gives
    // "Key 5".
    const QString full =
        name.isEmpty() || name == QString::number(m_index + 1) ? number : number + ' ' + name;
    setAccessibleName(full);
    setAccessibleDescription(KindText(m_kind) +
                             (m_hasEvents ? QStringLiteral(", has events") : QString()));
    setToolTip(full + QStringLiteral(" (") + KindText(m_kind) + QLatin1Char(')'));
}

// Rounds each side separately; scale 1.5 gives 53 x 38 (52.5 and 37.5 rounded up).
void CBaseButton::setScale(qreal scale) {
    m_scale = scale;
    setFixedSize(qRound(KeyPanel::kKeyWidth * scale), qRound(KeyPanel::kKeyHeight * scale));
    update();
}

void CBaseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    const Scheme& scheme = SchemeOf(m_style, m_hover);

    // The gradient runs inside the one-pixel border: top colour on the first row, bottom colour
    // on the last.
    QLinearGradient gradient(0, 1.5, 0, h - 1.5);
    gradient.setColorAt(0, scheme.top);
    gradient.setColorAt(1, scheme.bottom);
    p.fillRect(rect(), gradient);
    p.setPen(QColor(96, 96, 96));
    p.drawRect(0, 0, w - 1, h - 1);

    // Draws the focus ring as four bars 2 px in from the edge, t thick and never thinner than 2;
    // scale 1.6 gives t = 3.
    if (hasFocus()) {
        const int t = qMax(2, qRound(2 * m_scale));
        const QColor focus = palette().color(QPalette::Highlight);
        p.fillRect(2, 2, w - 4, t, focus);
        p.fillRect(2, h - 2 - t, w - 4, t, focus);
        p.fillRect(2, 2, t, h - 4, focus);
        p.fillRect(w - 2 - t, 2, t, h - 4, focus);
    }

    // Everything stays inside the key's border.
    const int inset = qMax(3, qRound(3 * m_scale));
    // Everything drawn after this stays within the one-pixel border.
    p.setClipRect(rect().adjusted(1, 1, -1, -1));

    // The number: small and red in the top-left corner.
    QFont label = font();
    label.setWeight(QFont::Normal);
    // Sets the label to 34% of the key height, at least 7 px; a 25 px key gives 9 px.
    label.setPixelSize(qMax(7, qRound(h * 0.34)));
    p.setFont(label);
    p.setPen(QColor(255, 0, 0));
    // Limits the label to the left half of the key, at the top.
    const QRect labelRect(inset - 1, 1, w / 2, QFontMetrics(label).height());
    p.drawText(labelRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_label);

    // The name: centred below the number, one line, shrunk or elided rather than run over.
    const QRect nameRect(inset, labelRect.bottom() - qRound(2 * m_scale), w - 2 * inset,
                         h - inset - labelRect.bottom() + qRound(2 * m_scale));
    // Starts at 46% of the key height (12 px on a 25 px key). FittingFont and the elidedText call
    // below measure the same way, so any name that fits at 7 px or more is drawn whole; only a
    // longer one is cut with an ellipsis.
    QFont name = FittingFont(font(), qRound(h * 0.46), m_name, nameRect.width());
    p.setFont(name);
    p.setPen(Qt::black);
    const QString shown = QFontMetrics(name).elidedText(m_name, Qt::ElideRight, nameRect.width());
    p.drawText(nameRect, Qt::AlignCenter | Qt::TextSingleLine, shown);

    // Painted last, so the lamp and the held shade lie over the text.
    if (m_panel->simulating()) {
        paintSimulated(p);
    }
}

void CBaseButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void CBaseButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

// In Simulate mode Space holds the key. Auto-repeated presses are swallowed, so one physical press
// gives one keyDown.
void CBaseButton::keyPressEvent(QKeyEvent* event) {
    if (m_panel->simulating() && event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            setHeld(true);
        }
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        m_panel->moveFocus(-1, 0);
        return;
    case Qt::Key_Right:
        m_panel->moveFocus(1, 0);
        return;
    case Qt::Key_Up:
        m_panel->moveFocus(0, -1);
        return;
    case Qt::Key_Down:
        m_panel->moveFocus(0, 1);
        return;
    // Clicks once per physical press; repeats are ignored so that a held Enter does not open the
    // key again and again.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    default:
        QPushButton::keyPressEvent(event); // Space clicks
    }
}

void CBaseButton::focusInEvent(QFocusEvent* event) {
    // A key focused by a click becomes the panel's focus key, so arrows start from it and Tab
    // returns to it. Once it is the focus key, setFocusKey is not called again.
    if (m_panel->m_focusKey != m_index) {
        m_panel->setFocusKey(m_index);
    }
    QPushButton::focusInEvent(event);
}

// --- Simulate mode ---------------------------------------------------------------------------

void CBaseButton::paintSimulated(QPainter& p) {
    // The LED: a round lamp in the top-right corner, lit yellow or dark.
    p.setClipping(false);
    // Makes the lamp 8 px at scale 1, never under 6, inset from the top-right corner by the same
    // margin as the text.
    const int d = qMax(6, qRound(8 * m_scale));
    const QRect lamp(width() - d - qMax(3, qRound(3 * m_scale)), qMax(3, qRound(3 * m_scale)), d,
                     d);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(64, 64, 64));
    // The panel's LED state is cleared whenever Simulate mode is switched, so a new session starts
    // dark.
    p.setBrush(m_panel->led(m_index) ? QColor(255, 214, 0) : QColor(90, 90, 90));
    p.drawEllipse(lamp);
    if (m_held) {
        // Held down: darker, with a heavy frame, so that holding shows.
        p.fillRect(rect(), QColor(0, 0, 0, 60));
        p.setPen(QPen(QColor(0, 0, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

// Only a change of state emits. A mouse press and a Space press on the same key give one keyDown,
// and repeated releases give no extra keyUp.
void CBaseButton::setHeld(bool held) {
    if (held == m_held) {
        return;
    }
    m_held = held;
    update();
    if (held) {
        Q_EMIT m_panel->keyDown(m_index);
    } else {
        Q_EMIT m_panel->keyUp(m_index);
    }
}

// Outside Simulate mode this is ordinary button behaviour, clicking on release. In Simulate mode
// the base handler is bypassed, so the button never reaches its pressed state and clicked is not
// sent.
void CBaseButton::mousePressEvent(QMouseEvent* event) {
    if (!m_panel->simulating()) {
        QPushButton::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        setHeld(true);
    }
}

void CBaseButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_panel->simulating()) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        setHeld(false);
    }
}

// Qt delivers the second press of a quick pair as a double-click event, followed by a normal
// release. Holding here keeps that pair symmetric with the release handler.
void CBaseButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A quick second press is a second press on the keypad.
    if (m_panel->simulating() && event->button() == Qt::LeftButton) {
        setHeld(true);
        return;
    }
    QPushButton::mouseDoubleClickEvent(event);
}

// Releases the key held by Space; auto-repeated releases are ignored, matching the press handler.
void CBaseButton::keyReleaseEvent(QKeyEvent* event) {
    if (m_panel->simulating() && event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            setHeld(false);
        }
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

void CBaseButton::focusOutEvent(QFocusEvent* event) {
    // Space let go elsewhere would leave the key held for ever.
    if (m_held && !(QApplication::mouseButtons() & Qt::LeftButton)) {
        // A key held by the mouse stays held here, since the button that took the press also
        // receives its release.
        setHeld(false);
    }
    QPushButton::focusOutEvent(event);
}

// Held keys are let go first, so their keyUp signals still go out when the mode ends. The LEDs are
// cleared in both directions, and every key repaints so the lamps appear or vanish.
void KeyPanel::setSimulating(bool on) {
    if (on == m_simulating) {
        return;
    }
    if (!on) {
        for (CBaseButton* key : m_keys) {
            key->setHeld(false);
        }
    }
    m_simulating = on;
    m_leds = {};
    setAccessibleDescription(
        on ? QStringLiteral("The simulated keypad. Arrow keys move, Space holds a key down.")
           : QStringLiteral("The keys of the keypad. Arrow keys move, Enter opens a key."));
    for (CBaseButton* key : m_keys) {
        key->update();
    }
}

// Repaints only the keys whose LED changed.
void KeyPanel::setLeds(const std::array<bool, kKeyCount>& leds) {
    for (size_t k = 0; k < leds.size(); ++k) {
        if (leds[k] != m_leds[k]) {
            m_leds[k] = leds[k];
            m_keys[k]->update();
        }
    }
}

// ---------------------------------------------------------------------------------------------

KeyPanel::KeyPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("keyPanel"));
    setAccessibleName(QStringLiteral("Key panel"));
    setAccessibleDescription(
        QStringLiteral("The keys of the keypad. Arrow keys move, Enter opens a key."));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Each button's clicked signal is tied to its own index, captured by value.
    for (int k = 0; k < kKeyCount; ++k) {
        auto* key = new CBaseButton(k, this);
        m_keys[static_cast<size_t>(k)] = key;
        connect(key, &QPushButton::clicked, this, [this, k] {
            if (!m_simulating) { // the simulated keypad's keys go down and up instead
                Q_EMIT keyClicked(k);
            }
        });
    }
    // Makes key 0 the Tab stop and the panel's focus proxy before any configuration is shown.
    setFocusKey(0);
    placeKeys();
}

// The panel draws the same keys at the same places as the report's key sheet.
static_assert(KeyPanel::kKeyWidth == kKeyWidth && KeyPanel::kPanelWidth == kPanelWidth &&
              KeyPanel::kKeyHeight == kKeyHeight && KeyPanel::kPanelHeight == kPanelHeight);

// The layout works in the given width and height; this file always passes the base panel size and
// scales the result itself.
QPoint KeyPanel::KeyPosition(int model, int k, int W, int H) {
    const KeyPoint at = KeyLayoutPosition(model, k, W, H);
    return {at.x, at.y};
}

// A key counts as having events when any of its slots holds one; the inner loop stops at the first
// hit. If the new model gives the current focus key no position, focus falls back to key 0.
void KeyPanel::showConfiguration(const Configuration& config) {
    m_model = config.deviceModel;
    for (int k = 0; k < kKeyCount; ++k) {
        bool hasEvents = false;
        for (int s = 0; s < kSlotCount && !hasEvents; ++s) {
            hasEvents = config.keys[static_cast<size_t>(k)].HasEvent(s);
        }
        m_keys[static_cast<size_t>(k)]->setKey(config.keys[static_cast<size_t>(k)], hasEvents);
    }
    placeKeys();
    if (KeyPosition(m_model, m_focusKey, kPanelWidth, kPanelHeight).x() < 0) {
        setFocusKey(0);
    }
}

void KeyPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeKeys();
}

// Example: a 1152 x 400 panel gives scale min(2.0, 1.504) = 1.504, a left margin of about 143 and
// a top margin of 0. Keys without a position are hidden but still sized and moved.
void KeyPanel::placeKeys() {
    // The model's layout scaled evenly into the panel and centred in it.
    m_scale = std::min(qreal(width()) / kPanelWidth, qreal(height()) / kPanelHeight);
    const qreal left = (width() - kPanelWidth * m_scale) / 2;
    const qreal top = (height() - kPanelHeight * m_scale) / 2;
    for (int k = 0; k < kKeyCount; ++k) {
        CBaseButton* key = m_keys[static_cast<size_t>(k)];
        const QPoint at = KeyPosition(m_model, k, kPanelWidth, kPanelHeight);
        key->setVisible(at.x() >= 0);
        key->setScale(m_scale);
        key->move(qRound(left + at.x() * m_scale), qRound(top + at.y() * m_scale));
    }
}

// Indices outside 0..kKeyCount-1 are ignored. hasFocus() follows the focus proxy, so it tells
// whether the old focus key held the keyboard focus. Focus moves to the new key only in that case,
// so calling this never takes focus from another widget. When the target's focusInEvent calls back
// here, m_focusKey already matches, so it goes no further.
void KeyPanel::setFocusKey(int key) {
    if (key < 0 || key >= kKeyCount) {
        return;
    }
    const bool hadFocus = hasFocus();
    m_keys[static_cast<size_t>(m_focusKey)]->setFocusPolicy(Qt::ClickFocus);
    m_focusKey = key;
    CBaseButton* target = m_keys[static_cast<size_t>(key)];
    target->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(target);
    if (hadFocus && !target->hasFocus()) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

// Example: moving right from (100,50), a key at (140,50) scores 40 and one at (130,80) scores 30 +
// 2*30 = 90, so the first wins. On equal scores the lower index stays, and with no shown key in
// that direction the focus does not move.
void KeyPanel::moveFocus(int dx, int dy) {
    const QPoint from = KeyPosition(m_model, m_focusKey, kPanelWidth, kPanelHeight);
    int best = -1;
    int bestScore = 0;
    for (int k = 0; k < kKeyCount; ++k) {
        const QPoint at = KeyPosition(m_model, k, kPanelWidth, kPanelHeight);
        if (k == m_focusKey || at.x() < 0) {
            continue;
        }
        const QPoint d = at - from;
        const int along = d.x() * dx + d.y() * dy;
        if (along <= 0) {
            continue;
        }
        // Nearest in the arrow's direction, keys out of line count as farther.
        const int across = std::abs(d.x() * dy) + std::abs(d.y() * dx);
        const int score = along + 2 * across;
        if (best < 0 || score < bestScore) {
            best = k;
            bestScore = score;
        }
    }
    if (best >= 0) {
        setFocusKey(best);
    }
}

} // namespace qz
