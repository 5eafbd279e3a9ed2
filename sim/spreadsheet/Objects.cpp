/*
 * Builds the automation object tree a client walks: Application, Workbooks, Workbook, Worksheet,
 * then Columns or Range, then Font and Interior. Every object is a fresh ServerObject whose member
 * lambdas share one Book through a shared_ptr. Puts write into the Book's sheet and set its
 * changed flag, so SaveBook writes the file only when something changed since the last write. A
 * workbook exists only after Workbooks.Add, and Visible, SaveAs, Close and Quit all write through
 * SaveBook.
 */
#include "Objects.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <iterator>
#include <map>

#include "XlsxFile.h"
#include "compat/PathMap.h"
#include "compat/Process.h"

namespace sheet {
namespace {

using namespace compat;
using namespace compat::automation;
using Object = std::shared_ptr<ServerObject>;

// Filled by DieAtMember. g_dieCount counts down on each call of the named member, on whichever
// object has it.
std::string g_dieMember;
int g_dieCount = 0;

// The members' numbers: one list for every object, so a name always has its number.
DISPID IdOf(const std::string& name) {
  // A member's number is its place in this list plus one, so "Workbooks" is 1 and "Color" is 23 on
  // both Font and Interior. A name not listed gets 0.
  static const char* const names[] = {"Workbooks", "Visible", "Caption", "Quit", "Add", "Count", "ActiveSheet",
                                      "SaveAs", "FullName", "Close", "Columns", "Range", "Name", "Item",
                                      "NumberFormat", "ColumnWidth", "Value", "Font", "Interior", "Bold",
                                      "Underline", "Size", "Color"};
  for (DISPID i = 0; i < static_cast<DISPID>(std::size(names)); ++i)
    if (name == names[i]) return i + 1;
  return 0;
}

// Adds a member that may end the program (DieAtMember) before it runs.
void Member(ServerObject& o, std::string name, Handler handler) {
  o.AddMember(IdOf(name), name, [name, handler](Invocation& call) {
    // The count drops before the handler runs. With "Value:3" the first two calls of Value run,
    // and the third ends the process with status 3; _exit skips destructors and the SaveBook loop
    // at the end of main.
    if (name == g_dieMember && --g_dieCount == 0) _exit(3);
    return handler(call);
  });
}

// Keeps the reason in the call and answers DISP_E_EXCEPTION. Plain type or count errors return
// their own codes instead.
HRESULT Fail(Invocation& call, const std::string& why) {
  call.error = why;
  return DISP_E_EXCEPTION;
}

Variant ToVariant(const std::string& v) { return Variant::Bstr(v); }
Variant ToVariant(bool v) { return Variant::Bool(v); }
Variant ToVariant(double v) { return Variant::R8(v); }
Variant ToVariant(std::int32_t v) { return Variant::I4(v); }

// A property of a style: get gives the value set (empty when none), put sets it.
template <typename T, typename Read>
Handler StyleProperty(std::function<Style&()> style, std::optional<T> Style::*member, Read read,
                      std::shared_ptr<Book> book) {
  // style() is called on each invocation, so the column or cell entry is looked up only when the
  // member runs.
  return [=](Invocation& call) {
    if (!call.IsPut()) {
      const auto& v = style().*member;
      // An unset member reads as an empty Variant, not as a default.
      call.result = v ? ToVariant(*v) : Variant{};
      return S_OK;
    }
    auto value = read(call);
    // A missing or wrongly typed argument leaves the style as it was.
    if (!value) return DISP_E_TYPEMISMATCH;
    style().*member = *value;
    book->sheet.changed = true;
    return S_OK;
  };
}

Object MakeFont(std::function<Style&()> style, std::shared_ptr<Book> book) {
  // Each Font get builds a new object, but all of them reach the same Style through style. A put
  // through one is therefore seen by the next.
  auto o = std::make_shared<ServerObject>();
  Member(*o, "Name", StyleProperty<std::string>(style, &Style::fontName, [](Invocation& c) { return c.Bstr(0); }, book));
  Member(*o, "Bold", StyleProperty<bool>(style, &Style::bold, [](Invocation& c) { return c.Bool(0); }, book));
  Member(*o, "Underline", StyleProperty<bool>(style, &Style::underline, [](Invocation& c) { return c.Bool(0); }, book));
  Member(*o, "Size", StyleProperty<double>(style, &Style::fontSize, [](Invocation& c) { return c.R8(0); }, book));
  Member(*o, "Color", StyleProperty<std::int32_t>(style, &Style::fontColor, [](Invocation& c) { return c.I4(0); }, book));
  return o;
}

Object MakeInterior(std::function<Style&()> style, std::shared_ptr<Book> book) {
  auto o = std::make_shared<ServerObject>();
  Member(*o, "Color", StyleProperty<std::int32_t>(style, &Style::interiorColor, [](Invocation& c) { return c.I4(0); }, book));
  return o;
}

void AddValue(ServerObject& o, Ref ref, std::shared_ptr<Book> book) {
  Member(o, "Value", [=](Invocation& call) {
    if (ref.row == 0) return Fail(call, "a whole column has no single value");
    // operator[] creates the cell when it is missing, on a get too.
    Cell& cell = book->sheet.cells[{ref.row, ref.column}];
    if (!call.IsPut()) return call.result = Variant::Bstr(cell.text), S_OK;
    if (call.args.empty()) return DISP_E_BADPARAMCOUNT;
    cell.text = call.args[0].AsString();
    book->sheet.changed = true;
    return S_OK;
  });
}

void AddColumnFormat(ServerObject& o, Ref ref, std::shared_ptr<Book> book) {
  Member(o, "NumberFormat", [=](Invocation& call) {
    // Both members work on the column of the reference, so reading NumberFormat on B5 gives column
    // B's format.
    Column& column = book->sheet.columns[ref.column];
    if (!call.IsPut()) return call.result = Variant::Bstr(column.numberFormat), S_OK;
    // A put on a single cell is refused, because formats are kept only on columns.
    if (ref.row != 0) return Fail(call, "number formats are kept per column");
    auto format = call.Bstr(0);
    if (!format) return DISP_E_TYPEMISMATCH;
    column.numberFormat = *format;
    book->sheet.changed = true;
    return S_OK;
  });
  Member(o, "ColumnWidth", [=](Invocation& call) {
    Column& column = book->sheet.columns[ref.column];
    if (!call.IsPut()) return call.result = Variant::R8(column.width.value_or(8.43)), S_OK;
    auto width = call.R8(0);
    // The bounds are inclusive: 0 and 255 pass, while -1 and 255.5 are refused. A cell reference
    // sets its whole column's width.
    if (!width || *width < 0 || *width > 255) return Fail(call, "a column width is 0 to 255 characters");
    column.width = *width;
    book->sheet.changed = true;
    return S_OK;
  });
}

Object MakeRange(Ref ref, std::shared_ptr<Book> book) {
  auto o = std::make_shared<ServerObject>();
  // Row 0 picks the column's style and any other row the cell's, creating the map entry when it is
  // missing.
  std::function<Style&()> style = [=]() -> Style& {
    return ref.row == 0 ? book->sheet.columns[ref.column].style : book->sheet.cells[{ref.row, ref.column}].style;
  };
  AddValue(*o, ref, book);
  AddColumnFormat(*o, ref, book);
  Member(*o, "Font", [=](Invocation& call) { return call.ReturnObject(MakeFont(style, book)), S_OK; });
  Member(*o, "Interior", [=](Invocation& call) { return call.ReturnObject(MakeInterior(style, book)), S_OK; });
  return o;
}

Object MakeColumns(std::shared_ptr<Book> book) {
  auto o = std::make_shared<ServerObject>();
  Member(*o, "Item", [=](Invocation& call) {
    auto n = call.I4(0);
    if (!n) return DISP_E_TYPEMISMATCH;
    // Ref{*n, 0} is column n with row 0, a whole column.
    if (*n < 1 || *n > kMaxColumns) return Fail(call, "no column " + std::to_string(*n));
    return call.ReturnObject(MakeRange(Ref{*n, 0}, book)), S_OK;
  });
  return o;
}

Object MakeWorksheet(std::shared_ptr<Book> book) {
  auto o = std::make_shared<ServerObject>();
  Member(*o, "Columns", [=](Invocation& call) { return call.ReturnObject(MakeColumns(book)), S_OK; });
  Member(*o, "Range", [=](Invocation& call) {
    auto text = call.Bstr(0);
    // A non-string argument and a text ParseRef refuses end in the same failure.
    auto ref = text ? ParseRef(*text) : std::nullopt;
    if (!ref) return Fail(call, "no such range: " + text.value_or(""));
    return call.ReturnObject(MakeRange(*ref, book)), S_OK;
  });
  Member(*o, "Name", [=](Invocation& call) {
    if (!call.IsPut()) return call.result = Variant::Bstr(book->sheet.name), S_OK;
    auto name = call.Bstr(0);
    if (!name || name->empty() || name->size() > 31) return Fail(call, "a sheet name has 1 to 31 characters");
    book->sheet.name = *name;
    return S_OK;
  });
  return o;
}

// "C:\Users\Mox\Documents\Mappe<N>.xlsx", the first that does not exist.
std::string FreeBookName() {
  // Tries Mappe1, Mappe2 and so on until the mapped native path does not exist. The file itself is
  // created only by the first SaveBook.
  for (int n = 1;; ++n) {
    std::string path = "C:\\Users\\Mox\\Documents\\Mappe" + std::to_string(n) + ".xlsx";
    std::error_code ec;
    // With ec the check cannot throw; an error counts as "not existing", so that name is taken.
    if (!std::filesystem::exists(MapPath(path), ec)) return path;
  }
}

Object MakeWorkbook(std::shared_ptr<Book> book) {
  auto o = std::make_shared<ServerObject>();
  Member(*o, "ActiveSheet", [=](Invocation& call) { return call.ReturnObject(MakeWorksheet(book)), S_OK; });
  Member(*o, "FullName", [=](Invocation& call) { return call.result = Variant::Bstr(book->file), S_OK; });
  Member(*o, "SaveAs", [=](Invocation& call) {
    auto file = call.Bstr(0);
    if (!file || file->empty()) return DISP_E_TYPEMISMATCH;
    book->file = *file;
    // Forces SaveBook to write to the new path even when the book was already written and is
    // unchanged.
    book->sheet.changed = true;
    const std::string error = SaveBook(*book);
    return error.empty() ? S_OK : Fail(call, error);
  });
  Member(*o, "Close", [=](Invocation& call) {
    const std::string error = SaveBook(*book);
    // The book is marked closed even when the write failed.
    book->closed = true;
    return error.empty() ? S_OK : Fail(call, error);
  });
  return o;
}

Object MakeWorkbooks(std::shared_ptr<Book> book) {
  auto o = std::make_shared<ServerObject>();
  Member(*o, "Add", [=](Invocation& call) {
    // A client gets one workbook, so Count is only ever 0 or 1.
    if (book->added) return Fail(call, "this program keeps one workbook per client");
    book->added = true;
    book->file = FreeBookName();
    // The caption ends with the part after the last backslash, e.g. "Mappe2.xlsx".
    book->caption = "Mox Tabelle - " + book->file.substr(book->file.rfind('\\') + 1);
    return call.ReturnObject(MakeWorkbook(book)), S_OK;
  });
  Member(*o, "Count", [=](Invocation& call) { return call.result = Variant::I4(book->added ? 1 : 0), S_OK; });
  return o;
}

// Visible = true: the workbook is written and opened for the user.
HRESULT Show(Invocation& call, Book& book) {
  if (!book.added) return S_OK;
  // The book is written first, so the shell opens a file that exists and holds the current data.
  if (std::string error = SaveBook(book); !error.empty()) return Fail(call, error);
  auto opened = Shell().Execute("open", book.file, "", "");
  // A failure to open is only reported on standard error, and the put still returns S_OK.
  if (!opened) std::fprintf(stderr, "mox-spreadsheet: %s\n", opened.error().message.c_str());
  return S_OK;
}

}  // namespace

std::shared_ptr<ServerObject> MakeApplication(std::shared_ptr<Book> book) {
  auto o = std::make_shared<ServerObject>();
  // A shared_ptr, so the value one Visible put stores is seen by later calls through the copied
  // lambda.
  auto visible = std::make_shared<bool>(false);
  Member(*o, "Workbooks", [=](Invocation& call) { return call.ReturnObject(MakeWorkbooks(book)), S_OK; });
  Member(*o, "Caption", [=](Invocation& call) {
    // A put without a string clears the caption, and a get then gives the default title.
    if (call.IsPut()) return book->caption = call.Bstr(0).value_or(""), S_OK;
    return call.result = Variant::Bstr(book->caption.empty() ? "Mox Tabelle" : book->caption), S_OK;
  });
  Member(*o, "Visible", [=](Invocation& call) {
    if (!call.IsPut()) return call.result = Variant::Bool(*visible), S_OK;
    auto show = call.Bool(0);
    if (!show) return DISP_E_TYPEMISMATCH;
    *visible = *show;
    // Only a put of true writes and opens the workbook. False just records the flag.
    return *show ? Show(call, *book) : S_OK;
  });
  Member(*o, "Quit", [=](Invocation& call) {
    const std::string error = SaveBook(*book);
    return error.empty() ? S_OK : Fail(call, error);
  });
  return o;
}

std::string SaveBook(Book& book) {
  // Nothing is done before Add, or when the file was written and nothing changed since. A book
  // never written is written even if unchanged.
  if (!book.added || (book.written && !book.sheet.changed)) return {};
  std::error_code ec;
  const std::filesystem::path native = MapPath(book.file);
  // Errors here are ignored; a missing folder shows up as WriteXlsx's error.
  std::filesystem::create_directories(native.parent_path(), ec);
  if (std::string error = WriteXlsx(book.sheet, native); !error.empty()) return error;
  book.written = true;
  // Cleared only after a successful write, so a failed save is tried again at the next SaveBook.
  book.sheet.changed = false;
  return {};
}

void DieAtMember(const std::string& setting) {
  // The setting is MEMBER:N, e.g. "SaveAs:2". Without a colon nothing is set.
  const auto colon = setting.find(':');
  if (colon == std::string::npos) return;
  g_dieMember = setting.substr(0, colon);
  // With a count of 0 (also what atoi gives for a non-number), the first decrement gives -1, so
  // the member does not end the program.
  g_dieCount = std::atoi(setting.c_str() + colon + 1);
}

}  // namespace sheet
