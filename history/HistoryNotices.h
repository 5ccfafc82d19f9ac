// What the status line says of the history and the metrics, each once when
// it happens.
#pragma once

inline constexpr const char* kNoticeDamagedMovedAside =
    "履歴ファイルが壊れていたため別名で残し、新しく記録を始めました";
inline constexpr const char* kNoticeNewerMovedAside =
    "履歴ファイルが新しい版のものだったため別名で残し、新しく記録を始めました";
inline constexpr const char* kNoticeForeignMovedAside =
    "履歴ファイルが kelmar のものでなかったため別名で残し、新しく記録を始めました";
inline constexpr const char* kNoticeDiskFull = "ディスクがいっぱいのため履歴の記録を止めています";
inline constexpr const char* kNoticeResumed = "履歴の記録を再開しました";
inline constexpr const char* kNoticeCannotOpen = "履歴ファイルを開けないため記録していません";
inline constexpr const char* kNoticeWriteFailed = "履歴を書き込めませんでした";
inline constexpr const char* kNoticeOverflow = "履歴の書き込みが追いつかず、一部を記録していません";
inline constexpr const char* kNoticeMetricsFailed = "メトリクスのファイルを書けませんでした";
