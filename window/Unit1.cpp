// SPDX-License-Identifier: GPL-2.0-or-later

#include "window/Unit1.h"

#include "conversion/Conversions.h"
#include "pictures/ImageRows.h"
#include "platform/Clipboard.h"
#include "platform/FileWriting.h"
#include "platform/PictureFile.h"

#include <QFileInfo>
#include <QKeySequence>

namespace {

using platform::ControlKind;
using platform::noTabStop;

// Designed client area; FormResize keeps the window at least this large, unscaled.
constexpr int designedClientWidth = 600;
constexpr int designedClientHeight = 200;

// clang-format off
constexpr platform::ControlDesign form1Layout[] = {
//   name                  kind                            left  top  width height caption             shown  tab order
    {"Image1",             ControlKind::Image,              148,   0,    24,   25, "",                 true,  noTabStop},
    {"Bevel1",             ControlKind::Bevel,              144,   0,     3,  198, "",                 true,  noTabStop},
    {"Bevel2",             ControlKind::Bevel,                0, 197,   146,    2, "",                 true,  noTabStop},
    {"Shape1",             ControlKind::Shape,               32, 102,   105,   89, "",                 true,  noTabStop},
    {"Label1",             ControlKind::Label,                0, 104,    26,   13, "Фон:",             true,  noTabStop},
    {"Button1",            ControlKind::Button,               0,   0,   142,   25, "Загрузить",        true,  0},
    {"Memo1",              ControlKind::Memo,               160,  24,  2000,   25, "",                 false, 1},
    {"Button2",            ControlKind::Button,               0,  24,   142,   25, "Конвертировать",   true,  2},
    {"CheckBox1",          ControlKind::CheckBox,             0,  56,   142,   17, "Вертикаль",        true,  3},
    {"CheckBox2",          ControlKind::CheckBox,           184,   0,   142,   17, "Горизонталь",      false, 4},
    {"Button3",            ControlKind::Button,             240,  48,   105,   25, "CSS Конверт",      false, 5},
    {"CheckBox3",          ControlKind::CheckBox,             0,  80,   142,   17, "Горизонталь",      true,  6},
    {"Button4",            ControlKind::Button,               0, 160,   142,   25, "Конвертировать",   false, 7},
    {"OpenPictureDialog1", ControlKind::OpenPictureDialog,    0,   0,     0,    0, "",                 false, noTabStop},
    {"SaveDialog1",        ControlKind::SaveDialog,           0,   0,     0,    0, "",                 false, noTabStop},
    {"PopupMenu1",         ControlKind::PopupMenu,            0,   0,     0,    0, "",                 false, noTabStop},
    {"MenuItem1",          ControlKind::MenuItem,             0,   0,     0,    0, "Копировать HTML",  false, noTabStop},
};
// clang-format on

} // namespace

TForm1::TForm1(QWidget* parent)
    : platform::TForm(parent) {
    setCaption(QStringLiteral("Конвертор Quadrino"));
    setDesignedClientSize(designedClientWidth, designedClientHeight);
    createComponents(form1Layout);

    Image1 = component<platform::TImage>("Image1");
    Button1 = component<platform::TButton>("Button1");
    Memo1 = component<platform::TMemo>("Memo1");
    OpenPictureDialog1 = component<platform::TOpenPictureDialog>("OpenPictureDialog1");
    Button2 = component<platform::TButton>("Button2");
    CheckBox1 = component<platform::TCheckBox>("CheckBox1");
    CheckBox2 = component<platform::TCheckBox>("CheckBox2");
    Button3 = component<platform::TButton>("Button3");
    SaveDialog1 = component<platform::TSaveDialog>("SaveDialog1");
    Bevel1 = component<platform::TBevel>("Bevel1");
    Bevel2 = component<platform::TBevel>("Bevel2");
    CheckBox3 = component<platform::TCheckBox>("CheckBox3");
    Shape1 = component<platform::TShape>("Shape1");
    Label1 = component<platform::TLabel>("Label1");
    Button4 = component<platform::TButton>("Button4");
    PopupMenu1 = component<platform::TPopupMenu>("PopupMenu1");
    MenuItem1 = component<platform::TMenuItem>("MenuItem1");

    // Copying offers the last conversion's markup, so there is nothing to copy until one is made.
    MenuItem1->setShortcut(QKeySequence::Copy);
    MenuItem1->setEnabled(false);
    Image1->PopupMenu = PopupMenu1;

    Button1->OnClick = [this] { Button1Click(); };
    Button2->OnClick = [this] { Button2Click(); };
    Button3->OnClick = [this] { Button3Click(); };
    Button4->OnClick = [this] { Button4Click(); };
    MenuItem1->OnClick = [this] { MenuItem1Click(); };
    Image1->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                 int y) { Image1MouseDown(button, shift, x, y); };
    OnResize = [this] { FormResize(); };
}

void TForm1::Button1Click() {
    if (OpenPictureDialog1->Execute()) {
        // Loading throws before anything is replaced, so a failure leaves the picture as it was.
        Image1->setGraphic(platform::loadPictureFile(OpenPictureDialog1->fileName()));
        // The buffer still holds the old picture's markup (it lives until the next conversion),
        // but copying it now would pass it off as the picture on show.
        MenuItem1->setEnabled(false);
    }
}

void TForm1::LoadPictureFile(const QString& fileName) {
    // The dialog hands over absolute names; a relative one is made absolute the same way, so the
    // messages name the file alike whichever way it came.
    OpenPictureDialog1->setFileName(QFileInfo(fileName).absoluteFilePath());
    Image1->setGraphic(platform::loadPictureFile(OpenPictureDialog1->fileName()));
    MenuItem1->setEnabled(false);
}

void TForm1::Button2Click() {
    const pictures::ImageRows picture = Image1->rows();
    startConversion();
    quadrino::convert(picture,
                      {.mode = quadrino::Mode::Table,
                       .background = quadrino::Background::color(Shape1->brushColor()),
                       .percentRowHeights = CheckBox1->isChecked(),
                       .percentColumnWidths = CheckBox3->isChecked()},
                      Memo1->Lines);
    reportSizeAndSave();
}

void TForm1::Button3Click() {
    const pictures::ImageRows picture = Image1->rows();
    startConversion();
    quadrino::convert(picture,
                      {.mode = quadrino::Mode::StyleSheet,
                       .background = quadrino::Background::color(Shape1->brushColor()),
                       .percentRowHeights = CheckBox1->isChecked()},
                      Memo1->Lines);
    reportSizeAndSave();
}

void TForm1::FormResize() {
    if (clientHeight() < designedClientHeight) {
        setClientHeight(designedClientHeight);
    }
    if (clientWidth() < designedClientWidth) {
        setClientWidth(designedClientWidth);
    }
}

void TForm1::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    Shape1->setBrushColor(Image1->pixel(x, y));
}

void TForm1::Button4Click() {
    const pictures::ImageRows picture = Image1->rows();
    startConversion();
    quadrino::convert(picture, {.mode = quadrino::Mode::Frame}, Memo1->Lines);
    reportSizeAndSave();
}

void TForm1::MenuItem1Click() {
    platform::setClipboardHtml(Memo1->Lines.savedText());
}

// A conversion that fails part of the way leaves a table cut short in the buffer, which must never
// reach the clipboard; copying comes back only once a conversion has run to its end.
void TForm1::startConversion() {
    MenuItem1->setEnabled(false);
}

// The common end of the conversion commands. The caption shows the size before the dialog opens,
// so it is reported whether or not the user saves; the file gets the buffer's own bytes.
void TForm1::reportSizeAndSave() {
    // Copying works from here on, whatever becomes of the save: cancelled or failed, the markup
    // is whole.
    MenuItem1->setEnabled(true);
    setCaption(QStringLiteral("Размер: ") + QString::number(Memo1->Lines.size()));
    if (SaveDialog1->Execute()) {
        platform::writeFile(SaveDialog1->fileName(), Memo1->Lines.savedText());
    }
}
