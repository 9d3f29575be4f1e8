// Symmetric (pass-phrase) encryption of data files through gpg.
//
// gpg runs as a child process started with posix_spawn and an argument
// vector (never a shell line); the pass phrase reaches it through a pipe
// (--passphrase-fd), never a command line or a file; the data pass through
// descriptors that this process opened, so the plain text only ever exists
// where the caller put it (the engine's private 0700 folder, mode 0600).
#pragma once

#include <string>

namespace vk {

struct gpg_result {
  int status = -1;      // gpg's exit status; -1 when it could not be started
  std::string message;  // first line of gpg's diagnostics on failure
  bool ok() const { return status == 0; }
};

// Encrypts plain_path into encrypted_path (created or replaced; removed
// again when gpg fails). armour asks for ASCII-armoured output.
gpg_result gpg_encrypt(const std::string& plain_path, const std::string& encrypted_path,
                       const std::string& pass_phrase, bool armour);

// Decrypts encrypted_path into plain_path, which must not exist yet: it is
// created with mode 0600 and removed again when gpg fails.
gpg_result gpg_decrypt(const std::string& encrypted_path, const std::string& plain_path,
                       const std::string& pass_phrase);

// The name gpg's own rule gives the encrypted copy of a file.
std::string gpg_encrypted_name(const std::string& plain_name, bool armour);

}  // namespace vk
