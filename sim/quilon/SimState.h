// The simulated platform's state in its own SQLite file: institutions and
// their features, professional users, and the tables of patients,
// appointments, rooms, locations, documents and invoices.
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace quilonsim {

using Row = std::map<std::string, std::string>;

class State {
 public:
  // Opens (creating when missing) the file and its tables; false on failure.
  bool Open(const std::string& file, std::string& error);
  ~State();

  // One statement with positional text parameters; rows as name -> text.
  std::vector<Row> Query(const std::string& sql, const std::vector<std::string>& params = {});
  bool Exec(const std::string& sql, const std::vector<std::string>& params = {});
  std::optional<Row> First(const std::string& sql, const std::vector<std::string>& params = {});
  // A stored value of the simulator (origin id, counters).
  std::string Meta(const std::string& key);
  void SetMeta(const std::string& key, const std::string& value);
  std::mutex& Mutex() { return m_mutex; }

 private:
  sqlite3* m_db = nullptr;
  std::recursive_mutex m_dbMutex;
  std::mutex m_mutex;
};

}  // namespace quilonsim
