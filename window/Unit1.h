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

#include <span>

// The program's one window: a column of commands on the left, the picture to the right of it.
class TForm1 : public platform::TForm {
public:
    explicit TForm1(QWidget* parent = nullptr);

    // The stored layout the window is created from, in creation order.
    static std::span<const platform::ControlDesign> layout();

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
