// Believable demo data: an operator with a device of its own, two user spaces with devices,
// their seller accounts and tasks.
import type { SimState } from './state'
import { seedDemoTasks } from './seed/demoTasks'
import { seedDemoAccounts } from './seed/demoAccounts'

export function seedDemo(state: SimState): void {
  state.addUser({ id: 'u-shop-a', name: '华东店铺组', role: 'user' })
  state.addUser({ id: 'u-shop-b', name: '华南店铺组', role: 'user' })
  state.addDevice({ id: 'dev-a1', name: '运营电脑 A1', user_id: 'u-shop-a', token: 'dev_demo_a1' })
  state.addDevice({ id: 'dev-ops', name: '运营主管电脑', user_id: 'admin', token: 'dev_demo_ops' })
  state.addDevice({ id: 'dev-b1', name: '运营电脑 B1', user_id: 'u-shop-b', token: 'dev_demo_b1' })
  seedDemoTasks(state)
  seedDemoAccounts(state)
}
