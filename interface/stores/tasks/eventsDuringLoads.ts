// What events did to tasks while list loads were in flight. A list answer may have been built
// before such an event: a task created meanwhile is missing from it, a task deleted meanwhile is
// still in it. The merge uses this record so that neither the one vanishes nor the other returns.

export interface TaskChangesSince {
  /** Tasks an event created or changed after the load began. */
  readonly touched: ReadonlySet<number>
  /** Tasks an event removed after the load began. */
  readonly removed: ReadonlySet<number>
}

export class EventsDuringLoads {
  private loads = 0
  private sequence = 0
  // Task id → sequence number of its last event; kept only while a load is in flight.
  private touched = new Map<number, number>()
  private removed = new Map<number, number>()

  /** Marks the start of a load; hand the mark to `since` and call `end` when the load is merged. */
  begin(): number {
    this.loads += 1
    return this.sequence
  }

  end(): void {
    this.loads = Math.max(0, this.loads - 1)
    if (this.loads > 0) return
    this.touched.clear()
    this.removed.clear()
  }

  touch(id: number): void {
    if (this.loads === 0) return
    this.sequence += 1
    this.touched.set(id, this.sequence)
    this.removed.delete(id)
  }

  remove(id: number): void {
    if (this.loads === 0) return
    this.sequence += 1
    this.removed.set(id, this.sequence)
    this.touched.delete(id)
  }

  since(mark: number): TaskChangesSince {
    const after = (changes: Map<number, number>) => new Set([...changes].filter(([, at]) => at > mark).map(([id]) => id))
    return { touched: after(this.touched), removed: after(this.removed) }
  }
}
