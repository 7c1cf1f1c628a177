// The string table, in UTF-8. The one source of these texts: the Windows resources (Japanese,
// 1041) and the Linux build's compiled table both take them from here. Rows 100 to 116 are the
// service's name and the schedule texts; the rows from 200 on are the texts added since: the
// settings check, the service's own files, the living status, the Windows messages, the weekday
// texts and the shutdown notice, each group in its own hundred or fifty.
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
VESPERA_STRING(300, "待機中：次のシャットダウン（%s）は %04d/%02d/%02d（%s） %02d:%02d")
VESPERA_STRING(301, "延長中：未使用 %u 分／待ち時間 %u 分")
VESPERA_STRING(302, "シャットダウン（%s）を要求します")
VESPERA_STRING(303, "シャットダウン要求後の保留中：%u／%u 分")
VESPERA_STRING(304, "待機中：シャットダウンの予定なし")
VESPERA_STRING(400, "前のサービスが削除待ちです。停止を待ってから、もう一度登録してください")
VESPERA_STRING(500, "平日")
VESPERA_STRING(501, "日")
VESPERA_STRING(502, "月")
VESPERA_STRING(503, "火")
VESPERA_STRING(504, "水")
VESPERA_STRING(505, "木")
VESPERA_STRING(506, "金")
VESPERA_STRING(507, "土")
VESPERA_STRING(
    508, "%02d:%02d にこのコンピューターの%sを行います。取り消すには「%s」を実行してください。")
VESPERA_STRING(509, "シャットダウン予告中：%02d:%02d に%sを行います（取り消し：%s）")
// The shutdown windows of the settings check (650 to 669).
VESPERA_STRING(650, "none: ShutdownDays=%s is not a list of weekdays, and no day is taken for it")
VESPERA_STRING(651, "none: ShudownRange=%d is negative: the scheduler's start-up wait never ends")
VESPERA_STRING(653, "none: no day matches ShutdownDay=%d")
VESPERA_STRING(654, "none: no step of the next %d days falls in the window")
VESPERA_STRING(655, " (open all day)")
VESPERA_STRING(656, " and at every step after it (open all the time)")
VESPERA_STRING(657, " until %04d-%02d-%02d %s %02d:%02d")
VESPERA_STRING(658, "-%02d:%02d (ends the next day)")
VESPERA_STRING(659, " (open now)")
VESPERA_STRING(661, "ShudownRange=%d opens the window all day: its end is its start")
VESPERA_STRING(662, "-%02d:%02d")
VESPERA_STRING(850, "プロセス一覧を読めないため、使用中とみなしています（エラー %u）")
VESPERA_STRING(851, "プロセス %u の名前を読めないため、使用中とみなしています（エラー %u）")
VESPERA_STRING(700,
               "管理者の権限がないため登録できません（エラー 5）。管理者として実行してください")
VESPERA_STRING(701, "登録できませんでした（エラー %s）")
VESPERA_STRING(
    702, "管理者の権限がないため登録を削除できません（エラー 5）。管理者として実行してください")
VESPERA_STRING(703, "登録を削除できませんでした（エラー %s）")
// The host probe that cannot look (900 to 949): the living status's notes, the check command's
// line and the rehearsal's opening note.
VESPERA_STRING(900, "（ping できず：使用中とみなします）")
VESPERA_STRING(901, "（ICMP 応答を読み切れず：使用中とみなします）")
VESPERA_STRING(902,
               "Host probe: this process can open no ICMP socket, so the clients cannot be pinged "
               "and every host step counts as in use (raw sockets need administrator rights or "
               "CAP_NET_RAW; the datagram socket a group in net.ipv4.ping_group_range)")
VESPERA_STRING(903,
               "this process cannot ping (no ICMP socket: it needs root or CAP_NET_RAW, or a "
               "group in net.ipv4.ping_group_range); every host step is held as in use, never a "
               "shutdown")
// 800-849: the Windows host's own refusals. 800: "The executable's path holds a character that
// this system's ANSI code page cannot represent; put it in a folder whose name it can."
VESPERA_STRING(800, "実行ファイルのパスに、このシステムの ANSI コード ページで表せない文字があります。表せる名前のフォルダーに置いてください")
// 801: "Tonight's shutdown notice has ended: no new notice until %02d:%02d."
VESPERA_STRING(801, "今夜のシャットダウン予告は終わりました：%02d:%02d まで新しい予告はしません")
// 802: "This process cannot take the one-instance lock: run it as an administrator (elevated)."
VESPERA_STRING(802, "このプロセスは一つだけの実行を保証するロックを取れません。管理者として実行してください")
VESPERA_STRING(310, "%s／保留中：設定ファイルを直してサービスを再起動するまで電源を切りません（%s）")
VESPERA_STRING(600, "Line %u: %s comes before the [Settings] line: it is not read")
VESPERA_STRING(601, "Line %u: %s is in no [Settings] section: it is not read")
VESPERA_STRING(602, "Line %u: %s is in a second [Settings] section (the first is at line %u): it is not read")
VESPERA_STRING(603, "Line %u: %s is in section [%s], not [Settings]: it is not read")
VESPERA_STRING(604, "Line %u: \"%s\" is a section line without its ']': the lines after it are not in a new section")
VESPERA_STRING(605, "Line %u: \"%s\" is not key=value: it is not read, and no later line of that name is")
VESPERA_STRING(606, "Line %u: a value without a key name is not read")
VESPERA_STRING(607, "Line %u: %s is given again: it is not read; only line %u counts")
VESPERA_STRING(608, "Line %u: %s holds an invisible or control character (a byte-order mark, a NUL, a zero-width space): it does not read as it shows")
VESPERA_STRING(609, "Line %u: %s holds bytes that are no character in %s: it does not read as written")
VESPERA_STRING(610, "Line %u: %s is longer than %d bytes: it is cut")
VESPERA_STRING(611, "Line %u: %s=%s can never match: %s")
VESPERA_STRING(612, "a ';' after the name is part of it; write a comment on a line of its own")
VESPERA_STRING(613, "a list with commas is one name; give each name a slot of its own")
VESPERA_STRING(614, "a quote is not closed, and is part of the name")
VESPERA_STRING(615, "... and %d more problems")
VESPERA_STRING(616, "The settings file %s is not a regular file: it is not read, and every setting takes its default")
VESPERA_STRING(617, "Logging=%d is outside 0 to 4: the log keeps only the settings warnings")
VESPERA_STRING(618, "Logging=%d is outside 0 to 4: the log keeps every line")
VESPERA_STRING(619, "Hold: no power off until the settings file is mended and the service restarted; the first problem: %s")
VESPERA_STRING(620, "Shutdown refused: the settings file may hide use: %s")
VESPERA_STRING(621, "Line %u: the section line [%s] holds an invisible or control character: it names another section")
// This machine's load as use (1060 to 1079): the living status's notes while traffic or the
// processors hold the machine up, or while the counters cannot be read; the check's lines.
VESPERA_STRING(1060, "（通信量 %llu kB/秒：使用中）")
VESPERA_STRING(1061, "（CPU 使用率 %u%%：使用中）")
VESPERA_STRING(1062, "（負荷を測れず：使用中とみなします）")
VESPERA_STRING(1063, "%s=%s is not a whole number from 1 to %d: it is not looked at, and no power off follows until it is mended")
VESPERA_STRING(1064, "%s: the counters cannot be read (error %u): every look counts as in use, never a shutdown")
// The metrics file's settings check (1100 to 1119).
VESPERA_STRING(1100, "MetricsFile=%s is not a full path: no metrics file is written")
VESPERA_STRING(1101, "MetricsFile is longer than %d bytes: no metrics file is written")
VESPERA_STRING(1102, "MetricsFile's directory %s does not exist: no metrics file is written until it does")
VESPERA_STRING(1103, "MetricsFile's directory %s cannot be written by this process (access denied): no metrics file is written; under systemd, add it to ReadWritePaths= (systemctl edit vespera)")
VESPERA_STRING(1104, "MetricsFile's directory %s cannot be written (error %u): no metrics file is written")
VESPERA_STRING(1105, "MetricsFile=%s does not end in .prom: the exporters' textfile collectors read only *.prom files")
VESPERA_STRING(1140, "In this installation the settings file is %s, and the log is written in %s.")
// The host probe's link-layer asking, LinkProbe (1040 to 1059): the settings check's lines and
// the living status's notes.
VESPERA_STRING(1040, "LinkProbe=%d is neither 0 nor 1: it is taken as 1, and a client on a link of this machine that does not answer the echo is asked at the link layer")
VESPERA_STRING(1041, "LinkProbe=1 finds nobody to ask: no listed client is on a link of this machine (an address within the prefix of one of its interfaces, or an IPv6 link-local address with its interface)")
VESPERA_STRING(1042, "（%s がリンク層で応答：使用中）")
VESPERA_STRING(1043, "（%s にリンク層で問い合わせできず：使用中とみなします）")
VESPERA_STRING(1044, "LinkProbe=1 cannot ask the %s clients on this machine's links: this process can open no socket for it (it needs root or CAP_NET_RAW; on Windows the iphlpapi call), so every host step that such a client does not answer counts as in use")
// 1000-1019: the port probe. 1000: "In use: a connection to port %u from %s."
VESPERA_STRING(1000, "ポート %u に %s から接続中：使用中とみなしています")
// 1001: "The TCP connections cannot be listed, so the machine is taken as in use (error %u)."
VESPERA_STRING(1001, "TCP 接続の一覧を読めないため、使用中とみなしています（エラー %u）")
VESPERA_STRING(1002, "ListenPort%02d=%s is no port (1 to 65535, in digits): no connection to it is watched")
VESPERA_STRING(1003, "ListenPort%02d=%u repeats ListenPort%02d: the port is watched once")
// 1020-1039: the users' sessions. 1020-1022: the settings check of UserIdleMinutes; 1023: "user
// %s at %s had input %u minutes ago: in use"; 1024: "user %s at %s: the session's idle time is
// not known, counted as in use"; 1025: "the users' sessions cannot be asked (error %u): counted
// as in use".
VESPERA_STRING(1020, "UserIdleMinutes=%d is below 1: the users' sessions are not asked")
VESPERA_STRING(1021, "UserIdleMinutes=%d is beyond %d: it is taken as %d")
VESPERA_STRING(1022, "UserIdleMinutes=%d cannot work here: this system's sessions cannot be asked (on Linux: systemd-logind does not answer on the system bus), so every step counts as use")
VESPERA_STRING(1023, "ユーザー %s（%s）に %u 分前の入力があるため、使用中とみなしています")
VESPERA_STRING(1024, "ユーザー %s（%s）のセッションは無操作時間が分からないため、使用中とみなしています")
VESPERA_STRING(1025, "ユーザーのセッションを問い合わせできないため、使用中とみなしています（エラー %u）")
// 1120-1139: the reload and the window open now. 1120: "The running service (process %u) reads
// these settings." 1121: "The running service (process %u) read other settings: systemctl reload
// vespera (or a restart of the service) applies this file."
VESPERA_STRING(1120, "Running service: process %u reads these settings")
VESPERA_STRING(1121, "Running service: process %u read other settings; a reload (systemctl reload vespera) or a restart of the service applies this file")
// 1122: "Waiting: inside the shutdown window %s%s: the next shutdown (%s) is at ..." 1123:
// ", the start-up wait %u of %u minutes". 1124: the window from and to. 1125: "all day".
// 1126: "all day (until the day, month and time)". 1127: as 1122, with no shutdown to come.
VESPERA_STRING(1122, "待機中：シャットダウンの時間帯 %s の中%s：次のシャットダウン（%s）は %04d/%02d/%02d（%s） %02d:%02d")
VESPERA_STRING(1123, "、開始後の待ち %u／%u 分")
VESPERA_STRING(1124, "%02d:%02d～%02d:%02d")
VESPERA_STRING(1125, "終日")
VESPERA_STRING(1126, "終日（%d月%d日 %02d:%02d まで）")
VESPERA_STRING(1127, "待機中：シャットダウンの時間帯 %s の中%s：シャットダウンの予定なし")
