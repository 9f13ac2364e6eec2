// Texts the accounts page builds from an account.
import { platformLabel } from '@/ui/widgets/platforms'

/** "{platform name} / {alias}": the detail of every account toast and the dialogs' subtitle. */
export function accountDetail(account: { platform: string; id: string } | null | undefined): string {
  return account ? `${platformLabel(account.platform)} / ${account.id}` : ''
}
