// The guide's own commands, as a shop would copy them: those of its first
// section ("De cero al primer CAE") and of section 7 ("Los comandos"), in
// the order the guide gives them, against the sandbox. The portal's part
// (signing the request) is the sandbox's CA; dates move with today, since
// the guide's examples are written for 15 December 2026.
#include <ctime>
#include <fstream>
#include <regex>

#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

const char kGuideDay[] = "20261215";

struct GuideCommand {
  std::string section;  // the "##" heading it stands under
  std::string line;     // as written, "./vandrel ..."
};

bool InCheckedSection(const std::string& heading) {
  return heading.rfind("## De cero al primer CAE", 0) == 0 || heading.rfind("## 7.", 0) == 0;
}

// The vandrel commands of the checked sections, in order. The guide gives
// Windows first: within a subsection its commands ("vandrel.exe ...") are
// run, as "./vandrel ...", and the Linux ones only where it has no others,
// so each step runs once. The lines of the code blocks count, and the
// inline commands of the text.
std::vector<GuideCommand> GuideCommands() {
  std::ifstream guide(testing_support::SourceDir() + "/docs/GUIA.md");
  std::vector<GuideCommand> commands, windows, linux;
  auto close_subsection = [&] {
    const std::vector<GuideCommand>& chosen = windows.empty() ? linux : windows;
    commands.insert(commands.end(), chosen.begin(), chosen.end());
    windows.clear();
    linux.clear();
  };
  std::string heading, line;
  bool in_block = false;
  const std::regex inline_command("`((\\./vandrel|vandrel\\.exe) [^`]*)`");
  auto take = [&](const std::string& command) {
    if (command.rfind("vandrel.exe ", 0) == 0)
      windows.push_back({heading, "./vandrel " + command.substr(12)});
    else if (command.rfind("./vandrel ", 0) == 0) linux.push_back({heading, command});
  };
  while (std::getline(guide, line)) {
    line.erase(0, line.find_first_not_of(' '));  // blocks inside a list are indented
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block;
      continue;
    }
    if (!in_block && line.rfind("#", 0) == 0) {
      close_subsection();
      if (line.rfind("## ", 0) == 0) heading = line;
    }
    if (!InCheckedSection(heading)) continue;
    if (in_block) {
      take(line);
      continue;
    }
    for (std::sregex_iterator m(line.begin(), line.end(), inline_command), end; m != end; ++m)
      take((*m)[1]);
  }
  close_subsection();
  return commands;
}

// The words of a command line, double quotes kept together.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// The guide's dates, as many days from today as they are from the guide's
// day.
std::string Shifted(const std::string& word) {
  static const std::regex date("20[0-9]{2}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])");
  if (!std::regex_match(word, date)) return word;
  auto days = [](const std::string& d) {
    std::tm t{};
    t.tm_year = std::stoi(d.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(d.substr(4, 2)) - 1;
    t.tm_mday = std::stoi(d.substr(6, 2));
    t.tm_hour = 12;
    return static_cast<int>(timegm(&t) / 86400);
  };
  return DayInArgentina(days(word) - days(kGuideDay));
}

const char kColumns[] =
    "cond_iva N(2,0); concepto N(1,0); serv_desde D; serv_hasta D; vto_pago D; moneda C(3); "
    "cotiz N(12,6); mismon C(1); cbu C(22); alias C(20); transfer C(3); anulacion C(1)";

// Tables as FactE describes them, with those columns.
std::string WithColumns(std::string tables) {
  return tables.insert(tables.size() - 1,
                       std::string(", \"columns\": {\"fact_e\": \"") + kColumns + "\"}");
}

class GuideE2e : public VandrelE2e {
 protected:
  // Both environments reach the sandbox: the guide shows -modo 1 too.
  ProcessResult Run(const GuideCommand& c) {
    std::vector<std::string> args = Words(c.line);
    args[0] = dir_ / "vandrel";
    for (std::string& a : args) a = Shifted(a);
    ProcessOptions o = Options();
    o.env.push_back({"VANDREL_WSAA_PROD_HOST", sandbox_->url()});
    o.env.push_back({"VANDREL_WSFE_PROD_HOST", sandbox_->url()});
    return RunProcess(args, o);
  }

  // AFIP's last numbers where the guide's full batch (7.7) expects them.
  void AuthorizeUpTo(int tipo, int last) {
    std::vector<std::string> rows;
    for (int nro = 1; nro <= last; ++nro) {
      std::string row = Row(1, nro, 100, 21, TodayInArgentina(), tipo);
      const std::string consumer = "\"cuit\": 0, \"tipodoc\": 99";
      if (tipo == 1)
        row.replace(row.find(consumer), consumer.size(), "\"cuit\": 30500010912, \"tipodoc\": 80");
      rows.push_back(row);
    }
    MakeTables(dir_.path(), WithColumns(FactE(rows)));
    ProcessResult r = Vandrel({"aut", "-cuit", "20267565393"});
    ASSERT_EQ(sandbox_->Granted().count(std::to_string(tipo) + "|1|" + std::to_string(last)), 1u)
        << r.out;
  }
};

TEST_F(GuideE2e, FirstSectionAndCommandsRunAsWritten) {
  const std::vector<GuideCommand> commands = GuideCommands();
  ASSERT_GE(commands.size(), 10u);
  fs::remove(dir_ / "clave.key");
  fs::remove(dir_ / "certificado.crt");
  // The shop's application creates the tables, with the optional columns
  // of the guide's section 6.4.
  MakeTables(dir_.path(), WithColumns(FactE({})));
  Start();

  bool signed_request = false, batch_prepared = false;
  std::string last_aut;
  for (const GuideCommand& c : commands) {
    SCOPED_TRACE(c.line);
    const std::string command = Words(c.line)[1];
    ProcessResult r = Run(c);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* refusal : {"Parametro inexistente", "is not a valid", "no es valida",
                                "debe ser", "No se pudo crear"})
      EXPECT_EQ(r.out.find(refusal), std::string::npos) << r.out;
    if (command == "csr" && !signed_request) {
      ASSERT_TRUE(fs::exists(dir_ / "pedido.csr")) << r.out;
      SignRequest();
      signed_request = true;
      // Step 3: the same command again tells the certificate is the key's.
      EXPECT_NE(Run(c).out.find("corresponde a la clave privada."), std::string::npos);
    }
    if (command == "diag") {
      EXPECT_NE(r.out.find("Todo en orden"), std::string::npos) << r.out;
    }
    if (command == "aut") last_aut = r.out;
    if (c.section.rfind("## De cero", 0) == 0 && command == "aut") {
      EXPECT_EQ(Count(r.out, "Felicitaciones: CAE "), 1) << r.out;
    }
    // Before the guide's batches: AFIP has authorised up to the numbers
    // they continue from, as at a shop that has been invoicing.
    if (c.section.rfind("## 7.", 0) == 0 && command == "clr" && !batch_prepared) {
      batch_prepared = true;
      AuthorizeUpTo(6, 14);
      AuthorizeUpTo(1, 6);
      Run(c);
    }
  }
  EXPECT_TRUE(signed_request);
  // The guide's full batch (its last aut): both its vouchers granted.
  EXPECT_EQ(Count(last_aut, "Felicitaciones: CAE "), 2) << last_aut;
}

}  // namespace
}  // namespace e2e
