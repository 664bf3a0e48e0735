// The main window for the window tests of every toolkit and platform, with
// a settings store, a tree and an output folder of the test's own.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/dir.h"
#include "ui_driver.h"

namespace kestrum::test {

class TFormDirFixture : public ::testing::Test {
 protected:
  void SetUp() override { form_ = std::make_unique<TFormDir>(); }

  // Puts a file of five bytes, "file.txt", into the tree and sets the two
  // paths to the tree and to the output file.
  void UseTree() {
    WriteFile(tree_ / "file.txt", "12345");
    form_->EditDir.SetText(tree_.prefix());
    form_->EditOutput.SetText(csv_);
  }

  TIsolatedSettings settings_;
  std::unique_ptr<TFormDir> form_;
  TTempDir tree_;
  TTempDir out_;
  const std::string csv_ = out_ / "list.csv";
};

}  // namespace kestrum::test
