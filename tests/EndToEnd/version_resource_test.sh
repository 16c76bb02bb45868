#!/usr/bin/env bash
# version_resource_test.sh WINDRES RESOURCE PROGRAM: the compiled version resource holds the
# values that PROGRAM --version prints, in the block and translation Windows expects.
set -euo pipefail
windres=$1 resource=$2 program=$3
decoded=$("$windres" -J res -i "$resource" -O rc)
version=$("$program" --version)
fail() { echo "FAIL: $*"; echo "$decoded"; exit 1; }

description=$(sed -n 2p <<<"$version")
file_version=$(sed -n 3p <<<"$version" | sed 's/^File version //')
product_version=$(sed -n 4p <<<"$version" | sed 's/^Product version //')
[[ "$description" == "Test Program for Quillmark" ]] || fail "--version description: $description"
[[ "$file_version" == "0.1.0.106" ]] || fail "--version file version: $file_version"
[[ "$product_version" == "0.1.0.1" ]] || fail "--version product version: $product_version"

grep -q "FILEVERSION ${file_version//./, }\$" <<<"$decoded" || fail "fixed file version"
grep -q "PRODUCTVERSION ${product_version//./, }\$" <<<"$decoded" || fail "fixed product version"
grep -q 'BLOCK "040904E4"' <<<"$decoded" || fail "string block key"
grep -q 'VALUE "Translation", 0x409, 1252' <<<"$decoded" || fail "translation"
grep -q "VALUE \"FileDescription\", \"$description\"" <<<"$decoded" || fail "FileDescription"
grep -q "VALUE \"FileVersion\", \"$file_version\"" <<<"$decoded" || fail "FileVersion"
grep -q "VALUE \"ProductVersion\", \"$product_version\"" <<<"$decoded" || fail "ProductVersion"
for empty in Comments CompanyName InternalName LegalTrademarks OriginalFilename ProductName; do
  grep -q "VALUE \"$empty\", \"\"" <<<"$decoded" || fail "$empty is not empty"
done
# The fixed part's flags, OS, type and subtype are 0: windres prints only those that are not.
if grep -qE '^ *(FILEFLAGSMASK|FILEFLAGS|FILEOS|FILETYPE|FILESUBTYPE) ' <<<"$decoded"; then
  fail "a fixed field is not 0"
fi
echo "OK"
