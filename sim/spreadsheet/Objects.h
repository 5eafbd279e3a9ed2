// The automation objects of the spreadsheet program, the part of the
// "Excel.Application" model that list exports use:
//   Application: Workbooks, Visible (put true: the workbook is written and
//                opened with the shell), Caption, Quit
//   Workbooks:   Add, Count          Workbook: ActiveSheet, SaveAs, FullName, Close
//   Worksheet:   Columns, Range(ref), Name
//   Columns:     Item(n)             Range: NumberFormat, ColumnWidth, Value, Font, Interior
//   Font:        Name, Bold, Underline, Size, Color      Interior: Color
// Colours are BGR as the automation gives them; number formats are the
// German locale's ("##.###.##0,00").
#pragma once
#include <memory>
#include <string>

#include "Sheet.h"
#include "compat/AutomationServer.h"

namespace sheet {

// One workbook of one client (a connection's Application).
struct Book {
  Sheet sheet;
  bool added = false;
  std::string file;     // Windows path: the first free "MappeN.xlsx" at Add, or SaveAs's
  std::string caption;  // the application window's
  bool written = false;
  bool closed = false;
};

std::shared_ptr<compat::automation::ServerObject> MakeApplication(std::shared_ptr<Book> book);
// Writes the book when it changed since its last write; empty or why not.
std::string SaveBook(Book& book);

// Set by MOXSHEET_DIE_AT=MEMBER:N: the program ends abruptly at the Nth call
// of that member (for the tests of a program that dies mid-export).
void DieAtMember(const std::string& setting);

}  // namespace sheet
