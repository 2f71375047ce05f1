// The editor window's two toolbars: the tools, their options, the history, transform and
// zoom controls and the four output buttons, and how they follow the window's width.

#include "core/share/windows_share_service.h"
#include "ui/editor/brush_palette.h"
#include "ui/editor/canvas.h"
#include "ui/editor/editor_constants.h"
#include "ui/editor/editor_styles.h"
#include "ui/editor/editor_texts.h"
#include "ui/editor/image_editor_window.h"
#include "ui/kit/icons.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/no_wheel_spin_box.h"
#include "ui/kit/styles.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int TOOLBAR_ICON_PX = 17;
constexpr int CONTROL_HEIGHT = 32;
constexpr int OPTIONS_HEIGHT = 30;
constexpr int TOOL_MIN_WIDTH = 78;
constexpr int GROUP_MIN_WIDTH = 96;
constexpr int OUTPUT_MIN_WIDTH = 72;
constexpr int OUTPUT_COMPACT_MIN_WIDTH = 64;
constexpr int COLOR_COMPACT_WIDTH = 34;
constexpr int MORE_COMPACT_WIDTH = 82;
constexpr int ZOOM_BOX_WIDTH = 82;

// These names are also parts of translation keys, icon names and object names, so renaming a tool
// here means renaming it in all of those.
const QStringList SHAPE_TOOLS = {u"rectangle"_s, u"ellipse"_s, u"line"_s};
const QStringList PRIVACY_TOOLS = {u"highlight"_s, u"blur"_s, u"pixelate"_s, u"eraser"_s};
// Tools left out of this list, such as blur, pixelate and eraser, show no brush options. Highlight
// is in the privacy group and here as well.
const QStringList BRUSH_OPTION_TOOLS = {u"brush"_s,     u"arrow"_s,   u"highlight"_s,
                                        u"rectangle"_s, u"ellipse"_s, u"line"_s};

// The zoom box's percentages; the fit entry follows them.
constexpr double ZOOM_ENTRIES[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 4.0};
// Stands in the zoom box's data where the other entries hold a factor. It is negative, so it
// cannot equal a real zoom.
constexpr double FIT_ENTRY = -1.0;

QString tool_label(const QString& tool) {
    return editor::text(u"image_editor.tools."_s + tool);
}

QString tool_hint(const QString& tool) {
    return editor::text(u"image_editor.hints."_s + tool);
}

QIcon editor_icon(const QString& name) {
    return ui_icon(name, u"#A0A4B8"_s, u"#FFFFFF"_s, u"#555A70"_s, TOOLBAR_ICON_PX);
}

// An 18 px swatch: a 14 px square of the colour at (2, 2), rounded at 3 px, white edge.
QIcon swatch_icon(const QColor& color) {
    // The 1 px pen is centred on the rectangle's edge: 13 px from 2.5 to 15.5 plus half a pen on
    // each side covers 2 to 16. The half-pixel offset keeps the edge sharp under antialiasing.
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(2.5, 2.5, 13, 13), 3, 3);
    return QIcon(pixmap);
}

QIcon square_icon(const QColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The property is what the window's style sheet selects on; without it the label would miss the
// small, dimmed look of option labels.
QLabel* option_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("editorOption", true);
    return label;
}

// A row of tool options at the options bar's height; its layout takes the row's widgets.
QWidget* option_group(const QString& name, QWidget* parent) {
    // The builders add their widgets through layout(), so the layout has to be in place when the
    // group is returned.
    auto* group = new QWidget(parent);
    group->setObjectName(name);
    group->setFixedHeight(OPTIONS_HEIGHT);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return group;
}

NoWheelSpinBox* option_spin_box(const QString& name, int minimum, int maximum, int value,
                                int width, QWidget* parent) {
    auto* box = new NoWheelSpinBox(parent);
    box->setObjectName(name);
    // The range goes first: a spin box starts with 0 to 99 and would clamp a larger value. Callers
    // connect valueChanged after this returns, so the start value triggers no handler.
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setFixedWidth(width);
    return box;
}

// Takes up the bar's free width and so pushes whatever is added after it to the right edge.
QWidget* expanding_spacer(QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setStyleSheet(u"background: transparent;"_s);
    return spacer;
}

// With InstantPopup a click opens the menu instead of toggling the button. setMenu does not take
// ownership, so the menu needs a parent of its own.
void set_menu_popup(QToolButton* button, QMenu* menu) {
    menu->setStyleSheet(styles::menu_style());
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
}

}  // namespace

// The order matters: the density step styles widgets of both rows, and the last step shows or
// hides option groups that only exist once the options row is built. It is given crop, the tool
// whose button the tool row checks at the start.
void ImageEditorWindow::_build_toolbars() {
    _build_tool_row();
    addToolBarBreak();
    _build_options_row();
    _update_toolbar_density();
    _update_tool_options(editor::TOOL_CROP);
}

QToolButton* ImageEditorWindow::_tool_button(const QString& tool) {
    auto* button = new QToolButton(this);
    button->setObjectName(u"tool_"_s + tool);
    button->setCheckable(true);
    button->setText(tool_label(tool));
    button->setAccessibleName(button->text());
    button->setIcon(editor_icon(tool));
    button->setIconSize(QSize(TOOLBAR_ICON_PX, TOOLBAR_ICON_PX));
    button->setToolTip(editor::text(u"image_editor.tooltips."_s + tool));
    button->setFixedHeight(CONTROL_HEIGHT);
    button->setMinimumWidth(TOOL_MIN_WIDTH);
    // toggled also fires when code calls setChecked, not just on a click. Code that only wants to
    // change how a tool button looks has to block its signals.
    connect(button, &QToolButton::toggled, this, [this, tool](bool on) { _select_tool(tool, on); });
    return button;
}

// Makes one button that stands for several tools. Its own check state selects nothing; a tool is
// chosen through a menu entry, which hands the button to _activate_group_tool to be relabelled.
QToolButton* ImageEditorWindow::_group_button(const QString& label_key, const QString& icon,
                                              const QStringList& tools) {
    auto* button = new QToolButton(this);
    button->setCheckable(true);
    button->setText(editor::text(label_key));
    button->setAccessibleName(button->text());
    button->setIcon(editor_icon(icon));
    button->setIconSize(QSize(TOOLBAR_ICON_PX, TOOLBAR_ICON_PX));
    button->setFixedHeight(CONTROL_HEIGHT);
    button->setMinimumWidth(GROUP_MIN_WIDTH);
    auto* menu = new QMenu(button);
    for (const QString& tool : tools) {
        QAction* entry = menu->addAction(editor_icon(tool), tool_label(tool));
        entry->setObjectName(u"tool_"_s + tool);
        // The captured button owns the menu and with it this entry, so the pointer is valid
        // whenever the entry can fire.
        connect(entry, &QAction::triggered, this,
                [this, button, tool] { _activate_group_tool(button, tool); });
    }
    set_menu_popup(button, menu);
    return button;
}

QPushButton* ImageEditorWindow::_push_button(const QString& label_key, const QString& icon,
                                             const QString& tooltip_key) {
    auto* button = new QPushButton(editor_icon(icon), editor::text(label_key), this);
    button->setAccessibleName(button->text());
    button->setToolTip(editor::text(tooltip_key));
    button->setIconSize(QSize(TOOLBAR_ICON_PX, TOOLBAR_ICON_PX));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFixedHeight(CONTROL_HEIGHT);
    // Only a starting value for the four output buttons, which _update_toolbar_density sets again
    // for each width class. Undo and Redo keep it.
    button->setMinimumWidth(OUTPUT_MIN_WIDTH);
    return button;
}

void ImageEditorWindow::_build_tool_row() {
    auto* bar = new QToolBar(editor::text(u"image_editor.toolbar_title"_s), this);
    bar->setObjectName(u"imageEditorTools"_s);
    bar->setMovable(false);
    bar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    // Crop has to stay first, because the end of this method checks the first button as the
    // starting tool.
    for (const QString& tool : {u"crop"_s, u"arrow"_s, u"brush"_s, u"text"_s}) {
        QToolButton* button = _tool_button(tool);
        bar->addWidget(button);
        _tool_buttons.append(button);
    }
    bar->addSeparator();
    _shapes = _group_button(u"image_editor.groups.shapes"_s, u"rectangle"_s, SHAPE_TOOLS);
    _shapes->setObjectName(u"imageEditorShapes"_s);
    _privacy = _group_button(u"image_editor.groups.privacy"_s, u"shield"_s, PRIVACY_TOOLS);
    _privacy->setObjectName(u"imageEditorPrivacy"_s);
    for (QToolButton* group : {_shapes, _privacy}) {
        bar->addWidget(group);
        // The group buttons join the list so that _select_tool and the density update treat them
        // like the single-tool buttons.
        _tool_buttons.append(group);
    }
    bar->addSeparator();
    // Unblocked, the check would run _select_tool, which works on the option groups, and those are
    // not built at this point.
    QSignalBlocker quiet(_tool_buttons.first());
    _tool_buttons.first()->setChecked(true);
}

QWidget* ImageEditorWindow::_build_brush_options() {
    QWidget* group = option_group(u"imageEditorBrushOptions"_s, this);

    QLabel* size_label = option_label(editor::text(u"image_editor.brush_size"_s), group);
    _brush_size_box = option_spin_box(u"imageEditorBrushSize"_s, editor::BRUSH_MIN_SIZE,
                                      editor::BRUSH_MAX_SIZE, _brush_size, 56, group);
    _brush_size_box->setToolTip(editor::text(u"image_editor.brush_size_tooltip"_s));
    // The handlers test _canvas because the toolbars can be in use before there is a canvas. The
    // size is kept in _brush_size either way.
    connect(_brush_size_box, &QSpinBox::valueChanged, this, [this](int value) {
        _brush_size = std::clamp(value, editor::BRUSH_MIN_SIZE, editor::BRUSH_MAX_SIZE);
        if (_canvas)
            _canvas->set_brush_size(_brush_size);
    });

    QLabel* opacity_label = option_label(editor::text(u"image_editor.opacity"_s), group);
    _opacity_box = option_spin_box(u"imageEditorOpacity"_s, editor::OPACITY_MIN,
                                   editor::OPACITY_MAX, editor::OPACITY_MAX, 64, group);
    _opacity_box->setSuffix(u"%"_s);
    connect(_opacity_box, &QSpinBox::valueChanged, this, [this](int value) {
        if (_canvas)
            _canvas->set_opacity(value);
    });

    _fill = new QCheckBox(editor::text(u"image_editor.fill"_s), group);
    _fill->setObjectName(u"imageEditorFill"_s);
    connect(_fill, &QCheckBox::toggled, this, [this](bool on) {
        if (_canvas)
            _canvas->set_shape_fill(on);
    });

    QLabel* color_label = option_label(editor::text(u"collections.color"_s), group);
    _color_button = new QToolButton(group);
    _color_button->setObjectName(u"imageEditorColor"_s);
    _color_button->setText(editor::text(u"collections.color"_s));
    _color_button->setAccessibleName(_color_button->text());
    _color_button->setToolTip(_color_button->text());
    _color_button->setIconSize(QSize(18, 18));
    _color_button->setIcon(swatch_icon(_brush_color));
    _color_button->setFixedHeight(OPTIONS_HEIGHT);
    auto* colors = new QMenu(_color_button);
    for (const editor::BrushColor& entry : editor::BRUSH_PALETTE) {
        const QColor color{QString(entry.color)};
        // An entry whose name has no translation shows the palette's English name instead of a raw
        // key.
        QAction* action = colors->addAction(square_icon(color),
                                            editor::i18n_or(entry.name_key, entry.english));
        action->setObjectName(u"color_"_s + entry.id);
        connect(action, &QAction::triggered, this, [this, color] { _set_brush_color(color); });
    }
    set_menu_popup(_color_button, colors);

    // The order of this list is the order from left to right.
    for (QWidget* child : QList<QWidget*>{size_label, _brush_size_box, opacity_label, _opacity_box,
                                          _fill, color_label, _color_button})
        group->layout()->addWidget(child);
    // Registered here, the labels are hidden when the window is too narrow for the wide row. The
    // controls beside them stay.
    _option_labels << size_label << opacity_label << color_label;
    return group;
}

QWidget* ImageEditorWindow::_build_text_options() {
    QWidget* group = option_group(u"imageEditorTextOptions"_s, this);

    QLabel* size_label = option_label(editor::text(u"image_editor.brush_size"_s), group);
    _text_size_box = option_spin_box(u"imageEditorTextSize"_s, editor::TEXT_MIN_SIZE,
                                     editor::TEXT_MAX_SIZE, editor::TEXT_DEFAULT_SIZE, 60, group);
    _text_size_box->setToolTip(editor::text(u"image_editor.font_size_tooltip"_s));
    connect(_text_size_box, &QSpinBox::valueChanged, this, [this](int value) {
        if (_canvas)
            _canvas->set_text_size(value);
    });

    _text_color_button = new QPushButton(u"● "_s + editor::text(u"collections.color"_s), group);
    _text_color_button->setObjectName(u"imageEditorTextColor"_s);
    _text_color_button->setAccessibleName(_text_color_button->text());
    _text_color_button->setToolTip(editor::text(u"image_editor.text_color_tooltip"_s));
    _text_color_button->setAutoDefault(false);
    _text_color_button->setFixedHeight(OPTIONS_HEIGHT);
    connect(_text_color_button, &QPushButton::clicked, this, &ImageEditorWindow::_pick_text_color);
    // The button's sheet depends on the current text colour, so it is painted once now and again
    // after each change of _text_color.
    _paint_text_color_button();

    for (QWidget* child : QList<QWidget*>{size_label, _text_size_box, _text_color_button})
        group->layout()->addWidget(child);
    _option_labels << size_label;
    return group;
}

// Starts the menu that replaces the wide row's controls in a narrow window. _build_options_row
// adds the transforms and the zoom entries below the separator.
QMenu* ImageEditorWindow::_build_more_menu() {
    auto* menu = new QMenu(this);
    _more_undo = menu->addAction(editor_icon(u"undo"_s), editor::text(u"common.undo"_s), this,
                                 &ImageEditorWindow::_undo);
    _more_redo = menu->addAction(editor_icon(u"redo"_s), editor::text(u"common.redo"_s), this,
                                 &ImageEditorWindow::_redo);
    _more_undo->setObjectName(u"more_undo"_s);
    _more_redo->setObjectName(u"more_redo"_s);
    menu->addSeparator();
    return menu;
}

void ImageEditorWindow::_build_options_row() {
    auto* bar = new QToolBar(editor::text(u"image_editor.toolbar_title"_s), this);
    bar->setObjectName(u"imageEditorOptions"_s);
    bar->setMovable(false);
    bar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, bar);

    // addWidget returns the action that stands for the widget in the bar. Showing and hiding has
    // to go through that action, since a tool bar does not follow setVisible on the widget itself.
    _brush_options = bar->addWidget(_build_brush_options());
    _text_options = bar->addWidget(_build_text_options());
    _options_separator = bar->addSeparator();
    for (NoWheelSpinBox* box : {_brush_size_box, _opacity_box, _text_size_box}) {
        box->setStyleSheet(editor::spin_box_style());
        box->installEventFilter(this);
        // The line edit inside a spin box is a widget of its own, and a filter on the box alone
        // would miss the events sent to it.
        box->findChild<QLineEdit*>()->installEventFilter(this);
    }

    QPushButton* undo = _push_button(u"common.undo"_s, u"undo"_s, u"image_editor.undo_tooltip"_s);
    undo->setObjectName(u"imageEditorUndo"_s);
    connect(undo, &QPushButton::clicked, this, &ImageEditorWindow::_undo);
    QPushButton* redo = _push_button(u"common.redo"_s, u"redo"_s, u"image_editor.redo_tooltip"_s);
    redo->setObjectName(u"imageEditorRedo"_s);
    connect(redo, &QPushButton::clicked, this, &ImageEditorWindow::_redo);
    // Always the roomy style: these two are hidden as soon as the compact row is in use.
    undo->setStyleSheet(editor::neutral_button_style(false));
    redo->setStyleSheet(editor::neutral_button_style(false));
    _undo_action = bar->addWidget(undo);
    _redo_action = bar->addWidget(redo);
    for (QAction* history : {_undo_action, _redo_action}) {
        // Disabling the action disables the button in the bar too. Both start off because a fresh
        // window has nothing to undo or redo.
        history->setEnabled(false);
        _wide_row.append(history);
    }

    QMenu* more_menu = _build_more_menu();
    auto* transforms = new QMenu(this);
    // Puts one and the same action into the Transform menu and the More menu, so each transform
    // works at either width. The Transform menu owns the action; the More menu only shows it.
    const auto add_transform = [&](const QString& key, const QString& name, auto&& run) {
        QAction* action = transforms->addAction(editor::text(key), this, run);
        action->setObjectName(name);
        more_menu->addAction(action);
    };
    add_transform(u"image_editor.rotate_right"_s, u"rotate_right"_s, [this] { _rotate(true); });
    add_transform(u"image_editor.rotate_left"_s, u"rotate_left"_s, [this] { _rotate(false); });
    add_transform(u"image_editor.flip_horizontal"_s, u"flip_horizontal"_s, [this] { _flip(true); });
    add_transform(u"image_editor.flip_vertical"_s, u"flip_vertical"_s, [this] { _flip(false); });
    add_transform(u"image_editor.resize"_s, u"resize"_s, [this] { _resize_image(); });
    auto* transform = new QToolButton(this);
    transform->setObjectName(u"imageEditorTransform"_s);
    transform->setText(editor::text(u"image_editor.transform"_s));
    transform->setAccessibleName(transform->text());
    transform->setIcon(editor_icon(u"rotate"_s));
    transform->setIconSize(QSize(TOOLBAR_ICON_PX, TOOLBAR_ICON_PX));
    transform->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    transform->setStyleSheet(editor::tool_button_style(false));
    transform->setFixedHeight(CONTROL_HEIGHT);
    set_menu_popup(transform, transforms);
    _wide_row.append(bar->addWidget(transform));

    _zoom_box = new NoWheelComboBox(this);
    _zoom_box->setObjectName(u"imageEditorZoom"_s);
    // Each entry shows a percentage and carries the factor as its data: 0.25 is listed as "25%".
    // _on_zoom_changed reads the data, not the text.
    for (const double zoom : ZOOM_ENTRIES)
        _zoom_box->addItem(QString::number(qRound(zoom * 100)) + u'%', zoom);
    _zoom_box->addItem(editor::text(u"image_editor.fit"_s), FIT_ENTRY);
    _zoom_box->setCurrentIndex(_zoom_box->findData(1.0));
    _zoom_box->setStyleSheet(styles::combo_style(true));
    _zoom_box->setFixedWidth(ZOOM_BOX_WIDTH);
    _zoom_box->setFixedHeight(OPTIONS_HEIGHT);
    // Every choice acts, also the entry already shown: after a fit, "100%" means 100 %.
    connect(_zoom_box, &QComboBox::activated, this, &ImageEditorWindow::_on_zoom_changed);
    _wide_row.append(bar->addWidget(_zoom_box));

    more_menu->addSeparator();
    more_menu->addAction(editor::text(u"image_editor.zoom_in"_s), this, [this] { _step_zoom(1); });
    more_menu->addAction(editor::text(u"image_editor.zoom_out"_s), this, [this] { _step_zoom(-1); });
    more_menu->addAction(editor::text(u"image_editor.fit"_s), this, &ImageEditorWindow::_fit_zoom);
    more_menu->addAction(u"100%"_s, this, &ImageEditorWindow::_zoom_to_hundred)
        ->setObjectName(u"zoom_100"_s);
    _more_button = new QToolButton(this);
    _more_button->setObjectName(u"imageEditorMore"_s);
    _more_button->setText(editor::text(u"common.more"_s));
    _more_button->setAccessibleName(_more_button->text());
    _more_button->setIcon(editor_icon(u"more"_s));
    _more_button->setIconSize(QSize(TOOLBAR_ICON_PX, TOOLBAR_ICON_PX));
    _more_button->setFixedHeight(CONTROL_HEIGHT);
    set_menu_popup(_more_button, more_menu);
    // Kept as an action because it is shown exactly when the actions in _wide_row are hidden.
    _more = bar->addWidget(_more_button);

    bar->addSeparator();
    bar->addWidget(expanding_spacer(bar));

    QPushButton* copy = _push_button(u"common.copy"_s, u"copy"_s, u"image_editor.copy_tooltip"_s);
    copy->setObjectName(u"imageEditorCopy"_s);
    connect(copy, &QPushButton::clicked, this, &ImageEditorWindow::_copy_to_clipboard);
    _share_button = _push_button(u"common.share"_s, u"share"_s, u"image_editor.share_tooltip"_s);
    _share_button->setObjectName(u"imageEditorShare"_s);
    connect(_share_button, &QPushButton::clicked, this, &ImageEditorWindow::_share_current_image);
    // Without a share service the button stays disabled, and its tooltip gives the reason in place
    // of the usual hint.
    if (!services_.share_service.available()) {
        _share_button->setEnabled(false);
        _share_button->setToolTip(editor::text(u"item_card.messages.share_requires_install"_s));
    }
    QPushButton* save = _push_button(u"common.save"_s, u"save"_s, u"image_editor.save_tooltip"_s);
    save->setObjectName(u"imageEditorSave"_s);
    connect(save, &QPushButton::clicked, this, &ImageEditorWindow::_save_as);
    QPushButton* close_button =
        _push_button(u"common.close"_s, u"close"_s, u"image_editor.close_tooltip"_s);
    close_button->setObjectName(u"imageEditorClose"_s);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    // The order is fixed: _update_toolbar_density picks the style of each button by its index, 0
    // for Copy up to 3 for Close.
    _output_buttons = {copy, _share_button, save, close_button};
    for (QPushButton* button : _output_buttons)
        bar->addWidget(button);
}

// Fits both rows to the window's width with two independent thresholds, one for icons on the tool
// buttons and one for the wide options row. Each part does its work only when its threshold has
// been crossed, so an ordinary resize does not set style sheets again.
void ImageEditorWindow::_update_toolbar_density() {
    // An empty list means the rows have not been built and there is nothing to adjust.
    if (_tool_buttons.isEmpty())
        return;
    const bool icons = width() >= ICON_TOOLS_MIN_WIDTH;
    if (_icons_shown != icons) {
        _icons_shown = icons;
        // The tool buttons turn compact together with the loss of their icons, not with the switch
        // of the options row.
        const QString style = editor::tool_button_style(!icons);
        for (QToolButton* button : _tool_buttons) {
            button->setToolButtonStyle(icons ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
            button->setStyleSheet(style);
        }
    }
    const bool wide = width() >= WIDE_ROW_MIN_WIDTH;
    if (_wide == wide)
        return;
    _wide = wide;
    for (QAction* control : _wide_row)
        control->setVisible(wide);
    _more->setVisible(!wide);
    // The labels sit in an ordinary layout inside their option group, not directly in the tool
    // bar, so they can be hidden themselves.
    for (QLabel* label : _option_labels)
        label->setVisible(wide);
    // The compact padding leaves the 34 px colour button room for its whole 18 px swatch.
    _color_button->setStyleSheet(editor::tool_button_style(!wide));
    if (wide) {
        _color_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // setFixedWidth in the narrow branch pins both minimum and maximum. Both have to be reset
        // here, or the button would keep its compact width.
        _color_button->setMinimumWidth(0);
        _color_button->setMaximumWidth(QWIDGETSIZE_MAX);
        _more_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        _more_button->setMinimumWidth(0);
        _more_button->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        _color_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        _color_button->setFixedWidth(COLOR_COMPACT_WIDTH);
        _more_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        _more_button->setFixedWidth(MORE_COMPACT_WIDTH);
    }
    _more_button->setStyleSheet(editor::tool_button_style(!wide));
    _output_buttons[0]->setStyleSheet(editor::neutral_button_style(!wide));
    _output_buttons[1]->setStyleSheet(editor::neutral_button_style(!wide));
    _output_buttons[2]->setStyleSheet(editor::accent_button_style(!wide));
    _output_buttons[3]->setStyleSheet(editor::danger_button_style(!wide));
    for (QPushButton* button : _output_buttons)
        button->setMinimumWidth(wide ? OUTPUT_MIN_WIDTH : OUTPUT_COMPACT_MIN_WIDTH);
}

// Makes `tool` the current one on the buttons, the canvas, the options row and the status bar. It
// is reached from a tool button's toggled signal and, for grouped tools, from
// _activate_group_tool.
void ImageEditorWindow::_select_tool(const QString& tool, bool on) {
    if (!on) {
        // A click on the current tool's button: the canvas keeps its tool, and the button
        // stays on so that the toolbar still shows it.
        for (QToolButton* button : _tool_buttons) {
            if (button->objectName() == u"tool_"_s + tool) {
                // Unblocked, checking the button again would emit toggled and run the whole
                // selection a second time.
                QSignalBlocker quiet(button);
                button->setChecked(true);
            }
        }
        return;
    }
    _release_output_button_state();
    const bool shape = SHAPE_TOOLS.contains(tool);
    const bool privacy = PRIVACY_TOOLS.contains(tool);
    // Exclusive checking is done by hand because a group button stands for several tools. For
    // "blur" no button in the list is named tool_blur, so the single-tool buttons go off and only
    // _privacy is checked.
    for (QToolButton* button : _tool_buttons) {
        bool checked = button->objectName() == u"tool_"_s + tool;
        if (button == _shapes)
            checked = shape;
        else if (button == _privacy)
            checked = privacy;
        // Without the blocker, unchecking the previous tool's button would call _select_tool with
        // `on` false, and that branch would check it again.
        QSignalBlocker quiet(button);
        button->setChecked(checked);
    }
    _canvas->set_tool(tool);
    _update_tool_options(tool);
    _set_status(editor::text(u"image_editor.status.tool_selected"_s,
                             {{u"tool"_s, tool_label(tool)}, {u"hint"_s, tool_hint(tool)}}));
}

// Gives the group button the name and icon of the chosen tool. They stay after a switch to another
// tool, so the button keeps showing the group's last choice.
void ImageEditorWindow::_activate_group_tool(QToolButton* group, const QString& tool) {
    group->setText(tool_label(tool));
    group->setAccessibleName(group->text());
    group->setIcon(editor_icon(tool));
    {
        QSignalBlocker quiet(group);
        group->setChecked(true);
    }
    // Called directly, since the group button has no handler on toggled that would select the
    // tool.
    _select_tool(tool, true);
}

// Takes the pressed look and the keyboard focus off the output buttons, so that Space pressed
// after choosing a tool does not trigger one of them. setDown(false) emits no click.
void ImageEditorWindow::_release_output_button_state() {
    for (QPushButton* button : _output_buttons) {
        button->setDown(false);
        button->clearFocus();
    }
}

void ImageEditorWindow::_update_tool_options(const QString& tool) {
    const bool brush = BRUSH_OPTION_TOOLS.contains(tool);
    const bool text = tool == editor::TOOL_TEXT;
    _brush_options->setVisible(brush);
    _text_options->setVisible(text);
    // The separator goes with the groups: for crop or blur both are hidden, and a lone line would
    // be left at the start of the row.
    _options_separator->setVisible(brush || text);
    // The fill box sits inside the brush group, so this only picks between tools that show the
    // group. A line has no area to fill and gets no box.
    _fill->setVisible(tool == editor::TOOL_RECTANGLE || tool == editor::TOOL_ELLIPSE);
}

// Keeps the colour in the window as well, so the swatch is right even while there is no canvas.
void ImageEditorWindow::_set_brush_color(const QColor& color) {
    _brush_color = color;
    if (_canvas)
        _canvas->set_brush_color(color);
    _color_button->setIcon(swatch_icon(color));
}

void ImageEditorWindow::_pick_text_color() {
    const QColor chosen =
        QColorDialog::getColor(_text_color, this, editor::text(u"image_editor.pick_text_color"_s));
    // A cancelled dialog returns an invalid colour, and the old one stays.
    if (!chosen.isValid())
        return;
    _text_color = chosen;
    if (_canvas)
        _canvas->set_text_color(chosen);
    _paint_text_color_button();
}

void ImageEditorWindow::_paint_text_color_button() {
    _text_color_button->setStyleSheet(editor::text_color_button_style(_text_color));
}

// The way back from the canvas to the toolbar. It only updates the button and does not set the
// colour on the canvas again.
void ImageEditorWindow::_on_canvas_color_changed(const QColor& color) {
    _text_color = color;
    _paint_text_color_button();
}

void ImageEditorWindow::_on_canvas_size_changed(int size) {
    // Keeps the canvas's own size from being sent back to it through the box's valueChanged
    // handler.
    QSignalBlocker quiet(_text_size_box);
    _text_size_box->setValue(size);
}

void ImageEditorWindow::_on_zoom_changed(int index) {
    const double zoom = _zoom_box->itemData(index).toDouble();
    // The exact comparison is sound here because the value is the stored constant read back, not a
    // computed one.
    if (zoom == FIT_ENTRY)
        _fit_zoom();
    else
        _apply_zoom(zoom);
}

// Moves the box to the entry for `zoom` without applying any zoom. If no entry matches, as with
// 1.1, the box keeps what it showed before.
void ImageEditorWindow::_show_zoom_entry(double zoom) {
    for (int i = 0; i < _zoom_box->count(); ++i) {
        if (qFuzzyCompare(_zoom_box->itemData(i).toDouble(), zoom)) {
            QSignalBlocker quiet(_zoom_box);
            _zoom_box->setCurrentIndex(i);
            return;
        }
    }
}

void ImageEditorWindow::_zoom_to_hundred() {
    _show_zoom_entry(1.0);
    _apply_zoom(1.0);
}

// Returns the nearest listed zoom strictly beyond the current one: from 1.1 up to 1.5 or down to
// 1.0, from 1.0 up to 1.5 or down to 0.75. Past the last entry on either side it returns the
// editor's own limit.
double ImageEditorWindow::step_zoom_from(double zoom, int direction) {
    // Absorbs rounding. A zoom a hair below 1.0 counts as 1.0 and steps up to 1.5, not to 1.0,
    // which would look like no step at all.
    constexpr double EPSILON = 1e-9;
    if (direction > 0) {
        for (const double step : ZOOM_ENTRIES) {
            if (step > zoom + EPSILON)
                return step;
        }
        return editor::ZOOM_MAX;
    }
    // Walks the ascending list from its end, so the first smaller entry found is the closest one.
    for (auto it = std::rbegin(ZOOM_ENTRIES); it != std::rend(ZOOM_ENTRIES); ++it) {
        if (*it < zoom - EPSILON)
            return *it;
    }
    return editor::ZOOM_MIN;
}

}  // namespace quarlo
