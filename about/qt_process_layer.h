#pragma once

#include "sysinfo/sys_info.h"

namespace kelvora::about {

// The process layer on Qt: QProcess starts the program by its path with no
// arguments and no shell (on Windows the path is quoted, so no part of it
// before a blank can be taken for the program).
class QtProcessLayer : public sysinfo::ProcessLayer {
 public:
  bool StartDetached(const std::string& path) override;
  bool IsNormalFile(const std::string& path) override;
  std::string FindOnPath(const std::string& name) override;
};

}  // namespace kelvora::about
