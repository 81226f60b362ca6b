#pragma once

#include "desktop/buildsettings.h"

#include <QString>
#include <QtGlobal>

// The program version as text. Mode 256 (bit 8) writes major.minor and, from
// revision 100 on, a letter for the hundreds of the revision ("1.0 A");
// otherwise major.minor.revision. The low 8 bits choose the wrapping:
// 0 gives " (V" + version + ")", 1 the version alone, anything else "".
QString VersionText(int mode, int major = kVersionMajor, int minor = kVersionMinor,
                    int revision = kVersionRevision);

// Packs a system version as major (bits 24-31), minor (bits 16-23) and the
// low 16 bits of the build number.
qint32 PackVersion(int major, int minor, int build);

// The packed version of a kernel release text such as "6.1.0-13-amd64":
// the leading dot-separated numbers, missing ones counting as 0.
qint32 PackedVersionFromRelease(const QString &release);

// "major.minor.build" from a packed version, e.g. "5.1.2600".
QString PackedVersionText(qint32 packed);

// The running system's version, packed (on Linux the kernel's numbers).
qint32 PackedWindowsVersion();

// The running system's version as "major.minor.build".
QString WindowsVersionText();

// The running system's name: "Windows", or the kernel's name such as "Linux".
QString SystemName();

// Name and version of the running system for the support mail, such as
// "Windows 5.1.2600" or "Linux 6.1.0".
QString SystemNameAndVersion();
