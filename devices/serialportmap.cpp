/*
 * Turns port names of the form COMn into numbers and numbers into device paths. A mapping in the
 * settings' serial port map section comes before the platform's default device. The port list adds
 * every mapped port to what the platform reports.
 */
#include "devices/serialportmap.h"

#include <cctype>

#include "app/formats.h"
#include "app/settingsfile.h"
#include "platform/serialport.h"

int ComNumber(const std::string& name) {
  const std::string t = TrimBlanks(name);
  // "COM" plus one to three digits; e.g. "COM1234" is refused before any digit is read.
  if (t.size() < 4 || t.size() > 6) return 0;
  if (AsciiUpper(t.substr(0, 3)) != "COM") return 0;
  if (t[3] == '0') return 0;  // no leading zeros: "COM03" is not a port name
  int n = 0;
  for (size_t i = 3; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return 0;
    n = n * 10 + (t[i] - '0');
  }
  // Three digits can exceed the range: "COM300" gives 300, and so 0.
  return n >= 1 && n <= 256 ? n : 0;
}

std::string SerialDevicePath(int portNumber, const IniFile& settings) {
  if (portNumber < 1 || portNumber > 256) return {};
  const std::string mapped = TrimBlanks(
      settings.ReadString(kSerialPortMapSection, "COM" + std::to_string(portNumber), ""));
  // A blank mapping counts as none, so the platform default is used.
  return mapped.empty() ? platform::DefaultSerialDevice(portNumber) : mapped;
}

std::string SerialDevicePath(int portNumber) { return SerialDevicePath(portNumber, IniFile()); }

std::string SerialDevicePathOfName(const std::string& name) {
  const int n = ComNumber(name);
  return n == 0 ? std::string() : SerialDevicePath(n);
}

std::vector<std::string> SerialPortNames(const IniFile& settings) {
  std::vector<std::string> mapped;
  for (const auto& key : settings.ReadSection(kSerialPortMapSection)) {
    const int n = ComNumber(key);
    // A key is normalised: a key "com7 " with a non-blank value adds "COM7".
    if (n != 0 && !TrimBlanks(settings.ReadString(kSerialPortMapSection, key, "")).empty())
      mapped.push_back("COM" + std::to_string(n));
  }
  return platform::ListSerialPorts(mapped);
}

std::vector<std::string> SerialPortNames() { return SerialPortNames(IniFile()); }
