// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "platform/Bevel.h"
#include "platform/Button.h"
#include "platform/CheckBox.h"
#include "platform/Form.h"
#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/Memo.h"
#include "platform/OpenPictureDialog.h"
#include "platform/PopupMenu.h"
#include "platform/SaveDialog.h"
#include "platform/Shape.h"

// The program's one window: a column of commands on the left, the picture to the right of it.
// The controls keep their designer names; what each one is:
//
//   Button1    «Загрузить»: loads a picture chosen in OpenPictureDialog1 (Button1Click).
//   Button2    «Конвертировать»: converts the picture to the table, then offers to save it
//              (Button2Click).
//   Button3    «CSS Конверт», hidden: the table sized by a style sheet (Button3Click).
//   Button4    «Конвертировать», hidden: the frame, an empty table of the picture's size
//              (Button4Click).
//   CheckBox1  «Вертикаль»: row heights as percentages (table and style-sheet conversions).
//   CheckBox3  «Горизонталь»: column widths as percentages (table conversion).
//   CheckBox2  «Горизонталь», hidden: read by no conversion.
//   Image1     the picture, unscaled; a click with any button picks the clicked pixel's colour
//              as the background (Image1MouseDown), a right click opens PopupMenu1.
//   Shape1     the background swatch, the colour the conversions leave unpainted; Label1 «Фон:»
//              captions it.
//   Bevel1     the groove between the command column and the picture; Bevel2 the one under the
//              column.
//   Memo1      hidden: the output buffer, holding the last conversion's markup, which is what is
//              saved and copied.
//   OpenPictureDialog1  the open dialog of Button1 (bitmaps, icons, metafiles).
//   SaveDialog1         the save dialog every conversion ends in; it keeps the last name.
//   PopupMenu1 the picture's context menu; its one item, MenuItem1 «Копировать HTML» (also
//              Ctrl+C), copies Memo1's markup to the clipboard once a conversion has finished
//              (MenuItem1Click).
//   FormResize keeps the client area at least 600 x 200.
class TForm1 : public platform::TForm {
public:
    explicit TForm1(QWidget* parent = nullptr);

    platform::TImage* Image1;
    platform::TButton* Button1;
    platform::TMemo* Memo1;
    platform::TOpenPictureDialog* OpenPictureDialog1;
    platform::TButton* Button2;
    platform::TCheckBox* CheckBox1;
    platform::TCheckBox* CheckBox2;
    platform::TButton* Button3;
    platform::TSaveDialog* SaveDialog1;
    platform::TBevel* Bevel1;
    platform::TBevel* Bevel2;
    platform::TCheckBox* CheckBox3;
    platform::TShape* Shape1;
    platform::TLabel* Label1;
    platform::TButton* Button4;
    platform::TPopupMenu* PopupMenu1;
    platform::TMenuItem* MenuItem1;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void FormResize();
    void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void Button4Click();
    void MenuItem1Click();

    // Loads a picture named outside the dialog (the program's argument) the way Button1Click
    // loads a chosen one: the name becomes the dialog's, so «Загрузить» offers it next, and a
    // failure throws before anything changes.
    void LoadPictureFile(const QString& fileName);

private:
    void startConversion();
    void reportSizeAndSave();
};
