/*
 * Answers the page's script alerts and confirms with GTK message boxes and registers the
 * dialog:message, dialog:open and dialog:save operations on the dispatcher. Each operation returns
 * at once: its Reply is moved to the heap together with the dialog, then called and freed by the
 * dialog's response handler. File choosers are GtkFileChooserNative instances that answer null
 * when not accepted, otherwise one path, or an array of paths when multiple selection was asked.
 * Under automation, dialog:open may be answered from an environment variable instead of showing a
 * chooser.
 */
#include <cstdlib>
#include <string>

#include "bridge/arguments.h"
#include "platform/gtk/parts.h"

namespace kovra::platform::gtk {
namespace {

using bridge::Outcome;
using bridge::Reply;
using nlohmann::json;

// Every box is modal and goes away with its parent; with no title given it copies the parent
// window's title.
GtkWidget* message_box(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, const char* text,
                       const char* title) {
  GtkWidget* box =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             type, buttons, "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), title ? title : gtk_window_get_title(parent));
  return box;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer parent) {
  const auto kind = webkit_script_dialog_get_dialog_type(dialog);
  // Returning FALSE leaves prompt and before-unload dialogs to WebKit's own handling; only alert
  // and confirm are shown here.
  if (kind != WEBKIT_SCRIPT_DIALOG_ALERT && kind != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const bool confirm = kind == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  GtkWidget* box =
      message_box(GTK_WINDOW(parent), confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                  confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, webkit_script_dialog_get_message(dialog), nullptr);
  // The page's call waits until the box is answered; the dialog is kept until then.
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* box, gint response, gpointer data) {
                     auto* dialog = static_cast<WebKitScriptDialog*>(data);
                     // For a confirm, only the OK button counts as confirmed; Cancel or closing
                     // the box from the window manager both give false.
                     if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                       webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
                     webkit_script_dialog_close(dialog);
                     // Drops the reference taken when the handler was connected, after close has
                     // answered the page.
                     webkit_script_dialog_unref(dialog);
                     gtk_widget_destroy(GTK_WIDGET(box));
                   }),
                   webkit_script_dialog_ref(dialog));
  gtk_widget_show(box);
  return TRUE;
}

// Heap-held state for one open chooser, from choose() until its response; multiple decides the
// reply's shape.
struct PendingDialog {
  Reply reply;
  bool multiple = false;
};

// file chooser response -> reply
void on_chooser_response(GtkNativeDialog* chooser, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  // Stays null when the chooser was cancelled or closed, which the page receives as a null
  // success, not an error.
  json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    json list = json::array();
    for (GSList* f = files; f; f = f->next) {
      // The path is copied into the JSON array before the GLib string is freed on the next line.
      list.push_back(static_cast<const char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    // E.g. picking /a and /b gives ["/a","/b"] with multiple set, and only "/a" without it.
    if (pending->multiple)
      result = list;
    else if (!list.empty())
      result = list.front();
  }
  pending->reply(Outcome::success(result));
  // The pending state and the chooser are freed here, so each chooser answers exactly once.
  delete pending;
  g_object_unref(chooser);
}

void start_in(GtkFileChooser* chooser, const std::string& path, bool saving) {
  // An existing folder is opened as is; any other path is split into folder and file name.
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* name = g_path_get_basename(path.c_str());
  // A missing folder is ignored and the chooser keeps its default folder.
  if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder);
  // Only a save chooser gets the file name prefilled, e.g. /home/u/report.pdf opens /home/u with
  // report.pdf typed in.
  if (saving) gtk_file_chooser_set_current_name(chooser, name);
  g_free(folder);
  g_free(name);
}

void choose(GtkWindow* parent, GtkFileChooserAction action, const json& args, bool multiple, Reply reply) {
  const auto title = bridge::optional_text(args, "title");
  const auto start = bridge::optional_text(args, "defaultPath");
  const bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title ? title->c_str() : nullptr, parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
  // Choosing an existing file when saving asks before replacing it.
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  if (start) start_in(GTK_FILE_CHOOSER(chooser), *start, saving);
  // Freed by on_chooser_response; the chooser itself is released there too.
  auto* pending = new PendingDialog{std::move(reply), multiple};
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Automation only: a chooser answered by KOVRA_TEST_DIALOG_ANSWER (a path; empty means cancelled)
// instead of a person, since WebDriver cannot reach native dialogs.
bool answer_for_automation(bool multiple, Reply& reply) {
  const char* answer = std::getenv("KOVRA_TEST_DIALOG_ANSWER");
  if (answer == nullptr) return false;
  json result = nullptr;
  // An empty variable answers as cancelled (null); otherwise the one path, wrapped in an array
  // when multiple was asked.
  if (*answer != '\0') result = multiple ? json::array({answer}) : json(answer);
  reply(Outcome::success(result));
  return true;
}

}  // namespace

void connect_script_dialogs(WebKitWebView* view, GtkWindow* parent) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), parent);
}

void add_dialog_operations(bridge::Dispatcher& dispatcher, GtkWindow* parent, bool automation) {
  dispatcher.add_operation("dialog:message", [parent](const json& args, Reply reply) {
    const auto text = bridge::required_text(args, "text");
    const auto title = bridge::optional_text(args, "title");
    const auto kind = bridge::optional_text(args, "kind").value_or("info");
    // Any kind other than error or warning, including an unknown one, shows an information box.
    const auto type = kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
    GtkWidget* box = message_box(parent, type, GTK_BUTTONS_OK, text.c_str(), title ? title->c_str() : nullptr);
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* box, gint, gpointer data) {
                       auto* reply = static_cast<Reply*>(data);
                       (*reply)(Outcome::success());
                       delete reply;
                       gtk_widget_destroy(GTK_WIDGET(box));
                     }),
                     new Reply(std::move(reply)));
    gtk_widget_show(box);
  });
  dispatcher.add_operation("dialog:open", [parent, automation](const json& args, Reply reply) {
    const bool folder = bridge::optional_flag(args, "directory", false);
    const bool multiple = bridge::optional_flag(args, "multiple", false);
    // If the variable is not set, the real chooser is shown even under automation.
    if (automation && answer_for_automation(multiple, reply)) return;
    choose(parent, folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, args, multiple,
           std::move(reply));
  });
  dispatcher.add_operation("dialog:save", [parent](const json& args, Reply reply) {
    choose(parent, GTK_FILE_CHOOSER_ACTION_SAVE, args, false, std::move(reply));
  });
}

}  // namespace kovra::platform::gtk
