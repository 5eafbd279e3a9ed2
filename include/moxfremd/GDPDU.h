// Tax-audit data export in the tax administration's data-access format
// (GDPdU): a folder holding the index document "INDEX.XML", the document type
// definition it names, and one data file per table.
//
// CGDPDUTable describes one table for the index and writes its data file row
// by row; a class derived from CGDPDUDataSet supplies the tables and writes
// them into the index (AddTables). Order of use, per table: construct,
// AddField per column, Open, WriteLine per row, Close; then, with every data
// file closed, CGDPDUDataSet::WriteIndexXML and CopyDTD on the same folder.
//
// Data files: every field in double quotes followed by ";" (the last field of
// a line too), lines ended by CR LF, CP1252 text, the column names as the
// first line. A double quote inside a value is doubled, so a reader of the
// format reads it back; CR and LF inside a value are written as blanks, since
// readers split records at every line break, quoted or not: a value never
// carries a record delimiter, and a file of N rows has N + 1 lines.
// The index names no delimiters, encapsulator, code page or decimal symbol,
// so the format's defaults apply: ";", CR LF, '"', ANSI and the decimal comma.
//
// Nothing is shown to the user; failures are the boolean results, with the
// reason in GetError().
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/xml/CKtXMLWriter.h"

namespace compat::posix {
class AtomicFileWriter;
}

// Column type, stored as an integer.
enum GDPDUFieldType : int {
  GDPDU_TEXT = 0,    // "AlphaNumeric": any text
  GDPDU_DATUM = 1,   // "Date", format "YYYYMMDD": eight digits
  GDPDU_BETRAG = 2,  // "Numeric", accuracy 2: "-1234,56" (decimal comma, no grouping)
  GDPDU_ZAHL = 3,    // "Numeric": a whole number, "-42"
};

// File names in the export folder.
inline constexpr const char* kGDPDUIndexFile = "INDEX.XML";
// The name the index's DOCTYPE gives the definition (the published
// definition of 01.08.2002 under this name).
inline constexpr const char* kGDPDUDTDFile = "gobd-01-08-2002.dtd";
// The published definition below the host's read-only data path.
inline constexpr const char* kGDPDUDTDSource = "GDPdU\\gdpdu-01-08-2002.dtd";

class CGDPDUTable {
 public:
  // One column.
  struct Field {
    std::string m_Name;
    std::string m_Description;
    GDPDUFieldType m_Type = GDPDU_TEXT;
    int m_MaxLength = 0;  // 0 or less: none
    bool m_PrimaryKey = false;
  };

  // url: the data file's name relative to the export folder (no drive, no
  // root, no ".."). Valid-from and valid-to are "YYYYMMDD" or empty.
  CGDPDUTable(const std::string& url, const std::string& name, const std::string& description,
              const std::string& validFrom = {}, const std::string& validTo = {});
  // An open data file is closed as by Close.
  virtual ~CGDPDUTable();
  CGDPDUTable(const CGDPDUTable&) = delete;
  CGDPDUTable& operator=(const CGDPDUTable&) = delete;
  CGDPDUTable(CGDPDUTable&&) noexcept;
  CGDPDUTable& operator=(CGDPDUTable&&) noexcept;

  // Appends a column. The index needs the primary-key columns first: a key
  // column after a plain one makes AddXML fail.
  void AddField(const std::string& name, GDPDUFieldType type, const std::string& description = {},
                int maxLength = 0, bool primaryKey = false);

  // Starts the data file folder + URL (folder with a trailing separator; a
  // Windows or native path, not below the database-held data path) and
  // writes the header line. The file appears under its name only at a
  // successful Close; until then an existing file of that name is kept. The
  // temporaries an earlier run left beside the file when it was killed are
  // removed first (they hold its rows); false when one cannot be removed.
  // WriteIndexXML and CopyDTD do the same for their files.
  bool Open(const std::string& folder);

  // Writes one row, one value per column in column order. The C form takes
  // the values as texts ended by a null entry. False, with nothing written,
  // when the file is not open, the number of values differs from the number
  // of columns, a value does not fit its column (a date that is not eight
  // digits, an amount not "-1234,56", a number not "-42", a text longer than
  // the column's maximum length; empty fits every column), or the write
  // fails. After any false the data file is incomplete: Close then drops it.
  bool WriteLine(const char* value, ...);
  bool WriteLine(std::initializer_list<std::string_view> values);
  bool WriteLine(const std::vector<std::string>& values);

  // Finishes the data file: true when every row was written and the file now
  // stands complete under its name. False (and no file of this run under
  // that name) when a WriteLine failed or flushing or renaming fails. True
  // when no file is open.
  bool Close();

  // Writes the "Table" element into the index. False when the table cannot
  // be described in the published definition: no columns, a primary-key
  // column after a plain one, or a valid-to date without a valid-from date.
  bool AddXML(CKtXMLWriter& writer);

  // Sets the validity range the index gives ("YYYYMMDD" or empty), e.g. once
  // the rows written show the period.
  void SetValidity(const std::string& validFrom, const std::string& validTo) {
    m_ValidFrom = validFrom;
    m_ValidTo = validTo;
  }

  const std::string& GetURL() const { return m_URL; }
  const std::string& GetName() const { return m_Name; }
  const std::vector<Field>& GetFields() const { return m_Fields; }
  bool IsOpen() const { return m_File != nullptr; }
  // Rows written since Open (the header line not counted).
  std::int64_t GetRowCount() const { return m_nRows; }
  // The reason of the last failure (CP1252).
  const std::string& GetError() const { return m_Error; }

 protected:
  // Appends one field to a line: the value in double quotes (inner double
  // quotes doubled, CR and LF as blanks), then ";".
  static void AddToLine(std::string& line, std::string_view value);

 private:
  bool WriteValues(const std::string_view* values, size_t count);
  // Appends one line of fields to the block; the block goes to the file when
  // full. `checked`: the values passed the column check (a row, not the header).
  bool AppendLine(const std::string_view* values, size_t count, bool checked);
  bool FlushBlock();
  bool Fail(std::string reason);

  std::string m_URL;
  std::string m_Name;
  std::string m_Description;
  std::string m_ValidFrom;
  std::string m_ValidTo;
  std::vector<Field> m_Fields;
  std::unique_ptr<compat::posix::AtomicFileWriter> m_File;
  std::string m_Block;       // lines not yet handed to the file (fixed size)
  size_t m_nBlockUsed = 0;
  std::int64_t m_nRows = 0;
  bool m_bFailed = false;
  std::string m_Error;
};

class CGDPDUDataSet {
 public:
  CGDPDUDataSet(const std::string& supplierName, const std::string& supplierLocation,
                const std::string& comment);
  CGDPDUDataSet(const CGDPDUDataSet&) = default;
  CGDPDUDataSet& operator=(const CGDPDUDataSet&) = default;

 protected:
  // Writes the data set's "Table" elements (CGDPDUTable::AddXML per table)
  // into the index; false when one fails. The published definition wants at
  // least one table.
  virtual bool AddTables(CKtXMLWriter& writer) = 0;

 public:
  virtual ~CGDPDUDataSet() = default;

  // Writes folder + "INDEX.XML" (UTF-8, DOCTYPE "DataSet" with the system
  // identifier kGDPDUDTDFile). True only when every step and the tables
  // succeeded and the file was stored; the file is replaced at once, so a
  // failure leaves no half index (and no new one).
  bool WriteIndexXML(const std::string& folder);

  // Copies the published definition (kGDPDUDTDSource below the read-only
  // data path) to folder + kGDPDUDTDFile, replacing an existing copy, and
  // makes the copy writable for its owner.
  bool CopyDTD(const std::string& folder);

  const std::string& GetError() const { return m_Error; }  // CP1252

 protected:
  std::string m_SupplierName;
  std::string m_SupplierLocation;
  std::string m_Comment;
  std::string m_Error;
};
