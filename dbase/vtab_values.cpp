/*
 * Converts between dbf field bytes and SQLite values, and builds the column declaration SQLite is
 * given. Both directions pass through a Value: ResultField decodes a field into one and hands it
 * to SQLite, while EncodeInto gets one from FromSqlite and has EncodeField make the bytes. Text of
 * character fields is in the table's code page while it sits in a Value, and in UTF-8 on SQLite's
 * side.
 */
#include "dbase/vtab_values.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace vtab {
namespace {

const char* SqlType(char type) {
  switch (type) {
    case 'N':
    case 'F': return "REAL";
    case 'L': return "INTEGER";
    default: return "TEXT";
  }
}

// A number stays a number unless the field is of type C, where SQLite's own text of it is stored:
// the integer 12 becomes "12". Blobs also take the text path.
Value FromSqlite(const Table& t, const Field& f, sqlite3_value* v) {
  Value out;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return out;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      if (f.type != 'C') {
        out.kind = Value::Kind::Number;
        out.number = sqlite3_value_double(v);
        return out;
      }
      break;
    default: break;
  }
  out.kind = Value::Kind::Text;
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  // The text is fetched before its size, since sqlite3_value_text may convert the value and so
  // change the byte count.
  out.text.assign(text != nullptr ? text : "", sqlite3_value_bytes(v));
  if (f.type == 'C') out.text = t.code_page->FromUtf8(out.text);
  return out;
}

}  // namespace

std::string Declaration(const Header& h) {
  std::string sql = "CREATE TABLE x(";
  for (size_t i = 0; i < h.fields.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += "\"" + h.fields[i].name + "\" " + SqlType(h.fields[i].type);
  }
  return sql + ")";
}

int ResultField(const Table& t, const Field& f, const char* record, uint32_t recno,
                sqlite3_context* ctx) {
  Value v;
  std::string fault = DecodeField(f, record + f.offset, &v);
  if (!fault.empty()) {
    std::string message = t.file->Path() + ": record " + std::to_string(recno + 1) + ": " + fault;
    sqlite3_result_error(ctx, message.c_str(), -1);
    return SQLITE_ERROR;
  }
  switch (v.kind) {
    case Value::Kind::Null: sqlite3_result_null(ctx); break;
    case Value::Kind::Number:
      if (f.type == 'L') sqlite3_result_int(ctx, static_cast<int>(v.number));
      else sqlite3_result_double(ctx, v.number);
      break;
    case Value::Kind::Text: {
      std::string text = f.type == 'C' ? t.code_page->ToUtf8(v.text) : v.text;
      // SQLITE_TRANSIENT makes SQLite take its own copy, as `text` is gone when this block ends.
      sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
  }
  return SQLITE_OK;
}

void EncodeInto(const Table& t, const Field& f, sqlite3_value* v, std::string* record) {
  std::string bytes;
  std::string fault = EncodeField(f, FromSqlite(t, f, v), &bytes);
  if (!fault.empty()) t.file->Fail(fault);
  // The fields after this one keep their offsets only while `bytes` is exactly f.length long.
  record->replace(f.offset, f.length, bytes);
}

}  // namespace vtab
}  // namespace vandrel::dbase
