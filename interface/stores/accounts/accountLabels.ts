// How an account is named in the flow: its label without platform tags such as "(千牛)".

const PLATFORM_TAG = /\s*\((?:QN|千牛|QN\/千牛|淘宝|拼多多|抖店)\)/g

export function accountDisplayName(account: { label?: string | null; id: string }): string {
  const stripped = (account.label ?? '').replace(PLATFORM_TAG, '').trim()
  return stripped || account.id
}
