#include "tests/trace/vcd_reader.h"

#include <fstream>
#include <sstream>

namespace quillon::test {

const VcdVar* VcdFile::Find(const std::string& name) const {
  for (const VcdVar& v : vars) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

int VcdFile::ChangeCount(const std::string& name) const {
  auto it = changes.find(name);
  return it == changes.end() || it->second.empty() ? 0 : static_cast<int>(it->second.size()) - 1;
}

std::string VcdFile::At(const std::string& name, std::int64_t time) const {
  std::string value = "?";
  auto it = changes.find(name);
  if (it == changes.end()) return value;
  for (const VcdChange& c : it->second) {
    if (c.time > time) break;
    value = c.value;
  }
  return value;
}

VcdFile ParseVcd(const std::string& text) {
  VcdFile file;
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);

  std::map<std::string, std::string> nameOf;  // code -> name
  std::vector<std::string> scopes;
  bool definitionsDone = false;
  bool haveTime = false;
  std::int64_t now = 0;
  auto fail = [&file](const std::string& why) {
    if (file.error.empty()) file.error = why;
  };
  auto record = [&](const std::string& code, const std::string& value) {
    auto it = nameOf.find(code);
    if (it == nameOf.end()) return fail("value for an undeclared identifier '" + code + "'");
    if (!haveTime) return fail("value before the first time stamp");
    file.changes[it->second].push_back({now, value});
  };

  for (std::size_t i = 0; i < tokens.size() && file.error.empty(); ++i) {
    const std::string& t = tokens[i];
    if (!definitionsDone) {
      if (t.size() < 2 || t[0] != '$') {
        fail("unexpected '" + t + "' in the header");
        break;
      }
      std::vector<std::string> body;
      std::size_t j = i + 1;
      for (; j < tokens.size() && tokens[j] != "$end"; ++j) body.push_back(tokens[j]);
      if (j == tokens.size()) {
        fail("section " + t + " has no $end");
        break;
      }
      i = j;
      const std::string keyword = t.substr(1);
      if (keyword == "scope") {
        if (body.size() != 2) fail("malformed $scope");
        else scopes.push_back(body[1]);
      } else if (keyword == "upscope") {
        if (scopes.empty()) fail("$upscope without $scope");
        else scopes.pop_back();
      } else if (keyword == "var") {
        if (body.size() != 4 && body.size() != 5) {
          fail("malformed $var");
          continue;
        }
        VcdVar v;
        for (const std::string& s : scopes) v.scope += (v.scope.empty() ? "" : ".") + s;
        v.type = body[0];
        v.width = std::stoi(body[1]);
        v.code = body[2];
        v.name = body[3] + (body.size() == 5 ? body[4] : "");
        if (nameOf.count(v.code)) fail("identifier declared twice: " + v.code);
        for (const VcdVar& known : file.vars) {
          if (known.name == v.name && known.scope == v.scope) fail("signal declared twice: " + v.name);
        }
        nameOf[v.code] = v.name;
        file.vars.push_back(v);
      } else if (keyword == "enddefinitions") {
        if (!scopes.empty()) fail("scope left open");
        definitionsDone = true;
      } else {
        std::string joined;
        for (const std::string& s : body) joined += (joined.empty() ? "" : " ") + s;
        file.sections[keyword] = joined;
      }
      continue;
    }
    if (t == "$dumpvars" || t == "$end") continue;
    if (t[0] == '#') {
      const std::int64_t next = std::stoll(t.substr(1));
      if (haveTime && next <= now) fail("time " + t + " does not follow " + std::to_string(now));
      now = next;
      haveTime = true;
      file.times.push_back(now);
    } else if (t[0] == 'b' || t[0] == 'B') {
      if (i + 1 == tokens.size()) fail("vector value without identifier");
      else record(tokens[++i], t.substr(1));
    } else if (std::string("01xXzZ").find(t[0]) != std::string::npos && t.size() > 1) {
      record(t.substr(1), t.substr(0, 1));
    } else {
      fail("unexpected token '" + t + "'");
    }
  }
  if (file.error.empty() && !definitionsDone) file.error = "no $enddefinitions";
  return file;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quillon::test
