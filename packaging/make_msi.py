#!/usr/bin/env python3
"""Writes the Windows installer of quarnel from its zip: quarnel.exe,
quarnel-map.exe, README.txt and LICENSE.txt into Program Files\\quarnel, for the whole
machine, with that folder on the system PATH while it is installed. The
same zip and version give the same bytes: the product's and the package's
codes are derived from the version and the processor, and the upgrade code
is fixed, so that a new version replaces an old one.

  make_msi.py OUT.msi quarnel-VERSION-winNN.zip VERSION {x64,x86}

wixl builds the package; the PATH entry (an Environment table row and the
two actions that write and remove it) is added with msibuild, as wixl 0.101
fails on <Environment>.
"""

import os
import subprocess
import sys
import tempfile
import time
import uuid
import zipfile

# The same for every version: Windows Installer finds the old version by it.
UPGRADE_CODE = "6C1F4A52-3B0E-4D7A-9E61-5A2F0C8D9B14"
# The summary's platform and language.
TEMPLATE = {"x64": "x64;1033", "x86": "Intel;1033"}
SUBJECT = "quarnel {version}: Intel HEX to raw bytes, hex, text, bits or CSV"
NAMESPACE = uuid.UUID("0E5B7C1A-8F2D-4E63-A9B4-71C3D5E2F806")

WXS = """<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{product}" Name="quarnel" Language="1033" Version="{version}"
           Manufacturer="The quarnel authors" UpgradeCode="{upgrade}">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="{subject}" />
    <MajorUpgrade DowngradeErrorMessage="A newer quarnel is installed already." />
    <Media Id="1" Cabinet="quarnel.cab" EmbedCab="yes" />
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="{program_files}">
        <Directory Id="INSTALLDIR" Name="quarnel">
          <Component Id="Program" Guid="{component}" Win64="{win64}">
            <File Id="quarnel.exe" Name="quarnel.exe" Source="quarnel.exe" KeyPath="yes" />
            <File Id="quarnel_map.exe" Name="quarnel-map.exe" Source="quarnel-map.exe" />
            <File Id="README.txt" Name="README.txt" Source="README.txt" />
            <File Id="LICENSE.txt" Name="LICENSE.txt" Source="LICENSE.txt" />
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Complete" Level="1">
      <ComponentRef Id="Program" />
    </Feature>
  </Product>
</Wix>
"""

# The system PATH gets the folder on install ("=" sets it, "*" in the
# system's environment) and loses it on removal ("-"). Put before the rest:
# wine's installer, removing an appended folder, keeps the ";" before it,
# and a console stops its search at the empty entry that leaves; removing a
# prepended one leaves the PATH as it was. Nothing in the folder shadows a
# program of the system's.
ENVIRONMENT = [
    "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, "
    "`Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, "
    "`Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)",
    "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) "
    "VALUES ('PATH', '=-*PATH', '[INSTALLDIR];[~]', 'Program')",
    "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
    "VALUES ('RemoveEnvironmentStrings', 3300)",
    "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
    "VALUES ('WriteEnvironmentStrings', 5200)",
]


def code(*parts):
    return str(uuid.uuid5(NAMESPACE, "/".join(parts))).upper()


def main():
    out, zip_path, version, arch = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as work:
        epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(work)
            # The cabinet keeps each file's time: the commit's.
            for name in archive.namelist():
                os.utime(os.path.join(work, name), (epoch, epoch))
        wxs = os.path.join(work, "quarnel.wxs")
        with open(wxs, "w") as f:
            f.write(WXS.format(
                product=code("product", version, arch),
                subject=SUBJECT.format(version=version),
                component=code("component", arch),
                upgrade=UPGRADE_CODE, version=version,
                win64="yes" if arch == "x64" else "no",
                program_files="ProgramFiles64Folder" if arch == "x64" else "ProgramFilesFolder"))
        msi = os.path.abspath(out)
        # The package's times are the commit's (libfaketime): wixl takes the
        # clock's.
        at = ["faketime", "-f", time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))]
        env = dict(os.environ, TZ="UTC")
        subprocess.run(at + ["wixl", "-a", arch, "-o", msi, wxs], cwd=work, check=True,
                       env=env)
        for query in ENVIRONMENT:
            subprocess.run(at + ["msibuild", msi, "-q", query], check=True, env=env)
        # wixl makes the package's own code at random.
        subprocess.run(at + ["msibuild", msi, "-s", SUBJECT.format(version=version),
                             "The quarnel authors", TEMPLATE[arch],
                             "{%s}" % code("package", version, arch)], check=True, env=env)


if __name__ == "__main__":
    main()
