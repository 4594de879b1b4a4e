#pragma once
// Writing a file so that it is never seen half written: the bytes go to a
// temporary file in the same folder, which then replaces the file in one step.
// A failure at any point leaves the earlier file as it was and removes the
// temporary file.
#include <cstddef>
#include <string>

// Results of AtomicFileWriter and WriteFileAtomic.
enum : int {
  ATOMIC_WRITE_OK = 0,
  ATOMIC_WRITE_NO_TEMP = 1,     // the temporary file could not be created (folder missing or
                                // read-only, path too long, empty path)
  ATOMIC_WRITE_FAILED = 2,      // a write into the temporary file failed (disk full)
  ATOMIC_WRITE_NOT_FLUSHED = 3, // the temporary file could not be flushed or closed
  ATOMIC_WRITE_NOT_REPLACED = 4 // the file could not be replaced (read-only, in use)
};

class AtomicFileWriter {
 public:
  // Creates the temporary file beside path at once; Result() tells whether that worked.
  explicit AtomicFileWriter(std::wstring path);
  // Removes the temporary file unless Commit replaced the file with it.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Appends bytes to the temporary file. After the first failure every later
  // call and Commit return that failure.
  int Write(const void* data, size_t size);
  // Flushes and closes the temporary file and puts it in place of the file.
  int Commit();
  // The first failure so far, or ATOMIC_WRITE_OK.
  int Result() const { return m_result; }
  const std::wstring& TempPath() const { return m_tempPath; }

 private:
  void Abandon();
  std::wstring m_path, m_tempPath;
  void* m_file = nullptr;  // HANDLE of the temporary file while open
  int m_result = ATOMIC_WRITE_OK;
  bool m_committed = false;
};

// The whole file in one go.
int WriteFileAtomic(const std::wstring& path, const void* data, size_t size);

// Test hook: the n-th AtomicFileWriter::Write from now on fails as a full disk
// would (n = 1 the next one); 0 disarms.
void SetAtomicWriteFailAt(int n);
