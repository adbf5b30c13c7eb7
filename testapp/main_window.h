// The one window of H_Kestrane: fields for the arguments of `Vorlenta` and `GetTIFFcount`,
// buttons that pick a source image, convert it and count its TIFF pages.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Native_File_Chooser.H>

#include <functional>
#include <map>
#include <string>

#include "testapp/vorlenta_arguments.h"

namespace kestrane::testapp {

class TForm1 : public Fl_Double_Window {
 public:
  // `decimal_separator` is the machine's; the colour fields start as 1.0 written with it.
  explicit TForm1(char decimal_separator);

  // The edit field of that name ("Edit1" ... "Edit26"), or null.
  Fl_Input* EditByName(const std::string& name) const;
  // Where conversion errors go; a message box unless replaced.
  void SetErrorHandler(std::function<void(const std::string&)> handler) { show_error_ = std::move(handler); }
  // Fills the source as choosing it in the open dialog does.
  void SourceChosen(const std::string& file_name);
  FormTexts Texts() const;

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();

  // Fields in the window's declaration order.
  Fl_Native_File_Chooser OpenDialog1;
  Fl_Input* Edit1;
  Fl_Button* Button1;
  Fl_Button* Button2;
  Fl_Input* Edit2;
  Fl_Box* Label1;
  Fl_Box* Label2;
  Fl_Box* Label3;
  Fl_Box* Label4;
  Fl_Input* Edit3;
  Fl_Input* Edit4;
  Fl_Box* Label5;
  Fl_Input* Edit5;
  Fl_Box* Label6;
  Fl_Input* Edit6;
  Fl_Box* Label7;
  Fl_Input* Edit10;
  Fl_Box* Label11;
  Fl_Input* Edit11;
  Fl_Box* border;
  Fl_Input* Edit12;
  Fl_Box* Transparency;
  Fl_Input* Edit13;
  Fl_Box* Label12;
  Fl_Input* Edit14;
  Fl_Box* Label13;
  Fl_Input* Edit15;
  Fl_Box* Label14;
  Fl_Input* Edit16;
  Fl_Box* Label15;
  Fl_Input* Edit17;
  Fl_Box* Label16;
  Fl_Input* Edit18;
  Fl_Box* Label17;
  Fl_Input* Edit19;
  Fl_Box* Label18;
  Fl_Input* Edit20;
  Fl_Box* Label19;
  Fl_Input* Edit21;
  Fl_Box* Label20;
  Fl_Box* Label21;
  Fl_Box* Label22;
  Fl_Box* Label23;
  Fl_Box* Label24;
  Fl_Input* Edit22;
  Fl_Input* Edit23;
  Fl_Input* Edit24;
  Fl_Box* Label8;
  Fl_Input* Edit7;
  Fl_Box* Label9;
  Fl_Input* Edit8;
  Fl_Box* Label10;
  Fl_Input* Edit9;
  Fl_Group* Panel1;
  Fl_Button* Button3;
  Fl_Input* Edit25;
  Fl_Box* Label25;
  Fl_Button* Button4;
  Fl_Box* Label26;
  Fl_Input* Edit26;
  Fl_Box* Label27;
  Fl_Box* Label28;

 private:
  void ChooseSource();

  std::string colour_caption_;
  std::map<std::string, Fl_Input*> edits_;
  std::function<void(const std::string&)> show_error_;
};

}  // namespace kestrane::testapp
