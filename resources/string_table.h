// The string table, rows 100 to 116 and 250 on, in UTF-8. The one source of these texts: the
// Windows resources (Japanese, 1041) and the Linux build's compiled table both take them from
// here.
// Each row is VESPERA_STRING(id, text); the including file defines VESPERA_STRING.
VESPERA_STRING(100, "Vespera")
VESPERA_STRING(101, "再起動")
VESPERA_STRING(102, "電源OFF")
VESPERA_STRING(103, "強制＆再起動")
VESPERA_STRING(104, "強制＆電源OFF")
VESPERA_STRING(105, "%s %02d:%02d 時刻指定型シャットダウン（%s）を行います。")
VESPERA_STRING(106, "%s %02d:%02d クライアント延長型シャットダウン（%s）を行います。")
VESPERA_STRING(107, "%s %02d:%02d クライアント依存型シャットダウン（%s）を行います。")
VESPERA_STRING(108, "毎日")
VESPERA_STRING(109, "%d日")
VESPERA_STRING(110, "日曜")
VESPERA_STRING(111, "月曜")
VESPERA_STRING(112, "火曜")
VESPERA_STRING(113, "水曜")
VESPERA_STRING(114, "木曜")
VESPERA_STRING(115, "金曜")
VESPERA_STRING(116, "土曜")
VESPERA_STRING(250, "サービス マネージャーはこのパスの実行ファイルを起動できません")
VESPERA_STRING(251, "実行ファイルのパスが長すぎます")
