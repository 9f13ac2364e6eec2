// Today's figures as the workbench shows them: rows filtered by switches and scope, and their sums.
import type { DashboardRecord, DashboardRow } from '@/stores/tasks/taskRecord'

export interface OverviewTotals {
  published: number
  items: number
  contents: number
  tasks: number
}

export function visibleRows(
  dashboard: DashboardRecord | null,
  scope: string,
  platformEnabled: (platform: string) => boolean,
): DashboardRow[] {
  const rows: unknown = dashboard?.today?.rows
  if (!Array.isArray(rows)) return []
  return (rows as DashboardRow[]).filter(
    (row) => typeof row === 'object' && row !== null && platformEnabled(row.platform) && (scope === 'all' || row.platform === scope),
  )
}

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

export function totalsOf(rows: readonly DashboardRow[]): OverviewTotals {
  return rows.reduce<OverviewTotals>(
    (sum, row) => ({
      published: sum.published + count(row.published_count),
      items: sum.items + count(row.item_count),
      contents: sum.contents + count(row.content_count),
      tasks: sum.tasks + count(row.task_count),
    }),
    { published: 0, items: 0, contents: 0, tasks: 0 },
  )
}
