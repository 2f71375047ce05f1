#pragma once
// The image editor's window: loads the image, puts the canvas in a scroll area between two
// toolbars and a status bar, turns the toolbar controls and shortcuts into canvas operations,
// and sends the edited image out by copy, Save As and share. It edits a copy of the image
// and never writes anything back; deletes itself when closed.

#include "ui/editor/canvas_host.h"
#include "ui/editor/image_editor_services.h"
#include "ui/editor/image_share_executor.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace quarlo {

class Canvas;
class NoWheelComboBox;
class NoWheelSpinBox;

/// A decoded image, a pixmap, encoded bytes (or a bare device-independent bitmap), or the
/// path of an image file.
using ImageSource = std::variant<QImage, QPixmap, QByteArray, QString>;

class ImageEditorWindow : public QMainWindow, public CanvasHost {
    Q_OBJECT

public:
    /// The window's key for size memory and for the entry point's reminder gate.
    static inline const QString WINDOW_KEY = QStringLiteral("ImageEditorWindow");
    static constexpr char LOAD_FAILED[] = "ImageEditorWindow: could not load image from source.";
    /// From this width the tool buttons show their icons.
    static constexpr int ICON_TOOLS_MIN_WIDTH = 1040;
    /// From this width the second toolbar shows Undo, Redo, Transform and the zoom box.
    static constexpr int WIDE_ROW_MIN_WIDTH = 1800;

    /// Throws std::runtime_error(LOAD_FAILED) when nothing loads. Not shown until the caller
    /// shows it.
    ImageEditorWindow(const ImageSource& source, const ImageEditorServices& services,
                      QWidget* parent = nullptr);
    ~ImageEditorWindow() override;

    /// The image being edited: the canvas's newest frame.
    const QImage& image() const;

    /// A copy of an image or pixmap; bytes through Qt's readers, then as a bare
    /// device-independent bitmap; a file through Qt's readers only. Null when nothing loads.
    /// Safe on any thread.
    static QImage load_image(const ImageSource& source);
    /// A bare device-independent bitmap with the 14-byte file header of a BMP file before it;
    /// nullopt when the header is not one a bitmap can have or the data is too short.
    static std::optional<QByteArray> wrap_dib_as_bmp(const QByteArray& raw);
    /// 820 x 620, reduced to the area less 32 x 48 px, never below 480 x 420.
    static QSize minimum_size_for(const std::optional<QRect>& available);
    /// The first size: the image with room for the window's bars, within 85 % of the area.
    static QSize fitted_size_for(const QSize& image, const std::optional<QRect>& available);
    /// "W x H" (an "x" of either case or "×", spaces allowed) with both sides whole numbers in
    /// 1..16384; nullopt for anything else.
    static std::optional<QSize> parse_resize_answer(const QString& answer);
    /// The next fixed zoom step above (`direction` > 0) or below `zoom`; 4.0 and 0.25 at the
    /// ends.
    static double step_zoom_from(double zoom, int direction);

    void _set_status(const QString& text) override;
    void _on_canvas_color_changed(const QColor& color) override;
    void _on_canvas_size_changed(int size) override;
    /// The text in a short-lived label over the window's contents.
    void _flash_status(const QString& text);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    /// No menu for hiding the toolbars.
    QMenu* createPopupMenu() override;

private:
    void _build_toolbars();
    void _build_tool_row();
    void _build_options_row();
    QWidget* _build_brush_options();
    QWidget* _build_text_options();
    QMenu* _build_more_menu();
    QToolButton* _tool_button(const QString& tool);
    QToolButton* _group_button(const QString& label_key, const QString& icon,
                               const QStringList& tools);
    QPushButton* _push_button(const QString& label_key, const QString& icon,
                              const QString& tooltip_key);
    void _bind_shortcuts();

    void _update_toolbar_density();
    void _select_tool(const QString& tool, bool on);
    void _activate_group_tool(QToolButton* group, const QString& tool);
    void _release_output_button_state();
    void _update_tool_options(const QString& tool);
    void _set_brush_color(const QColor& color);
    void _pick_text_color();
    void _paint_text_color_button();

    void _undo();
    void _redo();
    void _on_zoom_changed(int index);
    void _fit_zoom();
    void _step_zoom(int direction);
    void _zoom_to_hundred();
    /// Sets the zoom, keeping the image point at the centre of the view where it is.
    void _apply_zoom(double zoom);
    void _show_zoom_entry(double zoom);
    void _pan_canvas(QPoint delta);
    /// The canvas x shown at the view's left edge, in either layout direction.
    int _view_left() const;
    void _set_view_left(int x);
    void _rotate(bool clockwise);
    void _flip(bool horizontal);
    void _resize_image();
    void _fit_window();

    void _copy_to_clipboard();
    /// The image as PNG, quickly compressed; empty when encoding fails.
    static QByteArray _png_data(const QImage& image);
    bool _clipboard_has_image() const;
    void _save_as();
    void _share_current_image();
    void _poll_share();
    /// The flattened image in 32-bit ARGB, as every way out of the editor takes it.
    QImage _output_image() const;

    ImageEditorServices services_;
    QImage _orig;  ///< the loaded image, until the window has sized itself
    QColor _text_color{0xFF, 0xFF, 0x00};
    QColor _brush_color{0xFF, 0x33, 0x33};
    int _brush_size = 5;
    Canvas* _canvas = nullptr;
    QScrollArea* _scroll = nullptr;
    QLabel* _status = nullptr;

    QList<QToolButton*> _tool_buttons;  ///< the four tools and the two groups
    QToolButton* _shapes = nullptr;
    QToolButton* _privacy = nullptr;
    QAction* _brush_options = nullptr;
    QAction* _text_options = nullptr;
    QAction* _options_separator = nullptr;
    QCheckBox* _fill = nullptr;
    NoWheelSpinBox* _brush_size_box = nullptr;
    NoWheelSpinBox* _opacity_box = nullptr;
    NoWheelSpinBox* _text_size_box = nullptr;
    QList<QLabel*> _option_labels;
    QToolButton* _color_button = nullptr;
    QPushButton* _text_color_button = nullptr;
    /// The toolbar's Undo and Redo buttons: a toolbar action shown again enables its button
    /// unless the action itself is off, so their state is kept on the actions.
    QAction* _undo_action = nullptr;
    QAction* _redo_action = nullptr;
    QAction* _more_undo = nullptr;
    QAction* _more_redo = nullptr;
    NoWheelComboBox* _zoom_box = nullptr;
    QList<QAction*> _wide_row;  ///< Undo, Redo, Transform and the zoom box in the toolbar
    QAction* _more = nullptr;
    QToolButton* _more_button = nullptr;
    QList<QPushButton*> _output_buttons;  ///< Copy, Share, Save, Close
    QPushButton* _share_button = nullptr;
    std::optional<bool> _icons_shown;
    std::optional<bool> _wide;

    std::shared_ptr<ImageShareExecutor::Job> _share_job;
    bool _closing = false;
};

}  // namespace quarlo
