// Test support: the disk room a file holds past its end.
#pragma once

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace routecut {

// The bytes of disk room that the file open as `fd` holds beyond the block
// that holds its last byte: its extents, where the file system lists them
// (so that the blocks of its own bookkeeping do not count), else its blocks
// against its size. -1 when the file cannot be examined.
inline off_t room_past_end(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return -1;
  const off_t block = status.st_blksize;
  const off_t used = (status.st_size + block - 1) / block * block;
  constexpr std::uint32_t kExtents = 512;
  std::vector<std::uint8_t> space(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(space.data());
  map->fm_start = 0;
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = kExtents;
  if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
    return std::max<off_t>(static_cast<off_t>(status.st_blocks) * 512 - used, 0);
  }
  off_t past = 0;
  for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
    const fiemap_extent& extent = map->fm_extents[i];
    const off_t start = std::max(static_cast<off_t>(extent.fe_logical), used);
    const off_t end = static_cast<off_t>(extent.fe_logical + extent.fe_length);
    past += std::max<off_t>(end - start, 0);
  }
  return past;
}

}  // namespace routecut
