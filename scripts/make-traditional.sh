#!/usr/bin/env bash
# Produces the Traditional Chinese language file from the Simplified one: opencc converts the
# characters (Taiwan standard), then a short list puts in the Taiwan terms of this trade.
# Review the result before committing it.
set -euo pipefail
cd "$(dirname "$0")/../appdir/Language"
command -v opencc >/dev/null || { echo "opencc is missing: apt-get install opencc" >&2; exit 1; }
{
    echo "; Kestrion 繁體中文介面文字"
    tail -n +2 chinese_S.ini | opencc -c s2tw.json | sed -f ../../scripts/taiwan-terms.sed
} > chinese_T.ini
