// The export vouchers' kept request Ids on a real file: what a run keeps
// the next one finds (the last line of a voucher wins), only of its own
// environment and issuer, and a last line cut short by a crash is passed
// over while the whole lines before it still read.
#include "run/export_ids.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vandrel::run;

namespace {

namespace fs = std::filesystem;

class ExportIdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("export_ids_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Folder() const { return folder_.string() + "/"; }
  std::string Text() const {
    std::ifstream in(folder_ / kExportIdsName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
};

const VoucherKey kGoods{19, 3, 1};
const VoucherKey kNote{21, 3, 1};

TEST_F(ExportIdsTest, WhatARunKeepsTheNextFinds) {
  {
    ExportIds ids(Folder(), 'H', 20111111112);
    EXPECT_FALSE(ids.Find(kGoods));
    EXPECT_EQ(ids.Highest(), 0);
    ids.Keep(kGoods, {7, false, RequestFingerprint("a")});
    ids.Keep(kNote, {8, false, RequestFingerprint("b")});
    ids.Keep(kGoods, {7, true, RequestFingerprint("a")});
  }
  EXPECT_EQ(Text().rfind("H;20111111112;19;3;1;7;E;" + RequestFingerprint("a") + ";", 0), 0u);
  ExportIds next(Folder(), 'H', 20111111112);
  ASSERT_TRUE(next.Find(kGoods));
  EXPECT_EQ(next.Find(kGoods)->id, 7);
  EXPECT_TRUE(next.Find(kGoods)->spent);
  EXPECT_EQ(next.Find(kGoods)->fingerprint, RequestFingerprint("a"));
  EXPECT_FALSE(next.Find(kNote)->spent);
  EXPECT_EQ(next.Highest(), 8);
  EXPECT_NE(RequestFingerprint("a"), RequestFingerprint("b"));
  // Another environment or issuer has its own Ids.
  EXPECT_FALSE(ExportIds(Folder(), 'P', 20111111112).Find(kGoods));
  EXPECT_FALSE(ExportIds(Folder(), 'H', 20222222223).Find(kGoods));
}

TEST_F(ExportIdsTest, ALineCutShortIsPassedOver) {
  ExportIds(Folder(), 'H', 20111111112).Keep(kGoods, {5, false, RequestFingerprint("a")});
  const std::string whole = Text();
  ExportIds(Folder(), 'H', 20111111112).Keep(kGoods, {6, false, RequestFingerprint("b")});
  const std::string both = Text();
  for (size_t cut = whole.size() + 1; cut < both.size() - 2; ++cut) {
    std::ofstream(folder_ / kExportIdsName, std::ios::binary | std::ios::trunc)
        << both.substr(0, cut);
    ExportIds ids(Folder(), 'H', 20111111112);
    ASSERT_TRUE(ids.Find(kGoods)) << cut;
    EXPECT_EQ(ids.Find(kGoods)->id, 5) << cut;
  }
}

}  // namespace
