// How accounts are named on screen: the alias, which tasks carry, and the label the operator gave,
// shown without platform tags such as "(千牛)".

const PLATFORM_TAG = /\s*\((?:QN|千牛|QN\/千牛|淘宝|拼多多|抖店)\)/g

/** The label as shown: without its platform tags and outer blanks. */
export function shownLabel(label: string | null | undefined): string {
  return (label ?? '').replace(PLATFORM_TAG, '').trim()
}

/** The new-task flow's name of an account: its shown label, else the alias. */
export function accountDisplayName(account: { label?: string | null; id: string }): string {
  return shownLabel(account.label) || account.id
}

/** The label to show beside an alias: nothing when it only repeats the alias. */
export function labelBesideAlias(alias: string, label: string | null | undefined): string {
  const shown = shownLabel(label)
  return shown === alias.trim() ? '' : shown
}
